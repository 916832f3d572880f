// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// How long the preview takes to show an exact frame, side by side with the least work a
// decoder must do for the same frame, measured in the same run on the same file: a 1080p30
// H.264 file with a keyframe every 2 s (made once if missing).
//   - exact seek: from the request until the player reports the target time (goal: median
//     under 100 ms), against libavcodec seeking to the keyframe before the target and
//     decoding up to the target frame;
//   - frame step: from the request until the player reports the next frame (goal: under
//     40 ms), against decoding one more frame.
// Targets lie late in their GOPs, where exact seeking costs most. Runs under a display
// (xvfb-run); the files live in PLONTRIM_BENCH_MEDIA (default: "media" beside this program).
// Usage: player_seek_bench [--runs N] [--hwdec MODE]

#include "platform/base/process_settings.h"
#include "platform/media/av/av_handles.h"
#include "platform/media/types/cm_time.h"
#include "platform/player/media_player.h"
#include "platform/player/player_surface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double fps = 30;

fs::path makeMedia() {
    const char* configured = std::getenv("PLONTRIM_BENCH_MEDIA");
    const fs::path folder = configured ? fs::path(configured) : fs::path("media");
    const fs::path target = folder / "gop2_1080p30_20s.mp4";
    if (fs::exists(target))
        return target;
    fs::create_directories(folder);
    std::cerr << "making " << target << " (once)...\n";
    const fs::path partial = folder / "partial-gop2_1080p30_20s.mp4";
    const std::string command =
        "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=20 "
        "-c:v libx264 -preset veryfast -crf 20 -g 60 -keyint_min 60 -sc_threshold 0 -bf 2 "
        "-pix_fmt yuv420p -f mp4 '" +
        partial.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("could not make the media with ffmpeg");
    fs::rename(partial, target);
    return target;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double maximum(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

// The reference: libavcodec alone, seeking to the keyframe before a time and decoding up
// to the frame there.
class Decoder {
public:
    explicit Decoder(const fs::path& file) {
        AVFormatContext* opened = nullptr;
        checkAv(avformat_open_input(&opened, file.c_str(), nullptr, nullptr), file.string());
        m_format.reset(opened);
        checkAv(avformat_find_stream_info(m_format.get(), nullptr), "stream info");
        const AVCodec* codec = nullptr;
        m_stream = checkAv(
            av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0), "video");
        m_codec.reset(avcodec_alloc_context3(codec));
        checkAv(avcodec_parameters_to_context(m_codec.get(), m_format->streams[m_stream]->codecpar),
                "parameters");
        m_codec->thread_count = 0;
        checkAv(avcodec_open2(m_codec.get(), codec, nullptr), "decoder");
        m_timeBase = m_format->streams[m_stream]->time_base;
    }

    // Decodes from the keyframe before seconds up to the frame at seconds.
    void seek(double seconds) {
        const int64_t target = std::llround(seconds / av_q2d(m_timeBase));
        checkAv(av_seek_frame(m_format.get(), m_stream, target, AVSEEK_FLAG_BACKWARD), "seek");
        avcodec_flush_buffers(m_codec.get());
        while (nextFrame() < target - 1) {
        }
    }

    // Decodes one more frame; its time in the stream's time base.
    int64_t nextFrame() {
        while (true) {
            int status = avcodec_receive_frame(m_codec.get(), m_frame.get());
            if (status == 0)
                return m_frame->best_effort_timestamp;
            if (status != AVERROR(EAGAIN))
                throw MediaError("decode", status);
            status = av_read_frame(m_format.get(), m_packet.get());
            if (status < 0) {
                avcodec_send_packet(m_codec.get(), nullptr);
                continue;
            }
            if (m_packet->stream_index == m_stream)
                checkAv(avcodec_send_packet(m_codec.get(), m_packet.get()), "send");
            av_packet_unref(m_packet.get());
        }
    }

private:
    InputFormatContext m_format;
    CodecContext m_codec;
    Packet m_packet = makePacket();
    Frame m_frame = makeFrame();
    int m_stream = 0;
    AVRational m_timeBase{};
};

template <typename Condition> double timeUntil(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    if (!QTest::qWaitFor(condition, 10000))
        throw std::runtime_error("the player never got there");
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 20;
    std::string hwdec = "no";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--hwdec")
            hwdec = argv[i + 1];
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication app(argc, argv);
    applyProcessSettings();
    try {
        const fs::path file = makeMedia();

        // Late in each GOP: 1.5 to 1.97 s after a keyframe, spread over the file.
        std::vector<double> targets;
        for (int i = 0; i < runs; ++i) {
            const int gop = (i * 7) % 9;
            const int frameInGop = 45 + (i * 5) % 15;
            targets.push_back(gop * 2.0 + frameInGop / fps);
        }

        QQuickWindow window;
        window.resize(960, 540);
        auto* surface = new PlayerSurface(window.contentItem());
        surface->setSize(QSizeF(960, 540));
        MediaPlayer player{MpvOptions{hwdec}};
        surface->setPlayer(&player);
        double reported = NAN;
        player.addPeriodicTimeObserver(CMTime::make(1, 30),
                                       [&](const CMTime& time) { reported = time.seconds(); });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            throw std::runtime_error("no window: run under a display (xvfb-run)");
        player.replaceCurrentItem(file);
        timeUntil([&] { return player.loaded() && !std::isnan(reported); });
        auto at = [&](double seconds) {
            return !player.seeking() && std::abs(reported - seconds) < 1e-3;
        };

        std::vector<double> seeks, steps, refSeeks, refSteps;
        Decoder decoder(file);
        for (double target : targets) {
            player.seek(CMTime::fromSeconds(target, 60000));
            seeks.push_back(timeUntil([&] { return at(target); }));
            player.step(1);
            steps.push_back(timeUntil([&] { return at(target + 1 / fps); }));

            QElapsedTimer timer;
            timer.start();
            decoder.seek(target);
            refSeeks.push_back(timer.nsecsElapsed() / 1e6);
            timer.restart();
            decoder.nextFrame();
            refSteps.push_back(timer.nsecsElapsed() / 1e6);
        }

        std::printf("player exact seek, 1080p30, 2 s GOPs, %d targets late in their GOP\n", runs);
        std::printf("  exact seek   median %7.1f ms  max %7.1f ms   (goal: median < 100 ms)\n",
                    median(seeks), maximum(seeks));
        std::printf("  reference    median %7.1f ms  max %7.1f ms   libavcodec: keyframe "
                    "to target\n",
                    median(refSeeks), maximum(refSeeks));
        std::printf("  ratio        %.2f x the reference\n", median(seeks) / median(refSeeks));
        std::printf("  frame step   median %7.1f ms  max %7.1f ms   (goal: < 40 ms)\n",
                    median(steps), maximum(steps));
        std::printf("  reference    median %7.1f ms  max %7.1f ms   libavcodec: one more "
                    "frame\n",
                    median(refSteps), maximum(refSteps));
        std::printf("  ratio        %.2f x the reference\n", median(steps) / median(refSteps));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "player_seek_bench: %s\n", error.what());
        return 1;
    }
}
