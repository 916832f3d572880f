// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// The timeline's pictures and sound shape against the ffmpeg command line, in one run:
//   - the first thumbnail: opening a file and making one 64-pixel-high RGBA picture of a
//     keyframe, against `ffmpeg -ss T -i FILE -frames:v 1 -vf scale=-2:64` making it;
//   - a whole strip of 20 slots: one reader, 20 keyframes, against 20 such ffmpeg runs;
//   - the envelope of the whole sound, against `ffmpeg -vn -i FILE -f null -`.
// On 3 minutes of 1080p30 H.264 (2 s GOPs, AAC) and 30 s of 4K HEVC. The files are made
// once with the ffmpeg command line and kept in PLONTRIM_BENCH_MEDIA (default: "media"
// beside this program). Run from an optimised build without sanitizers.
// Usage: preview_bench [--cli PATH] [--runs N]

#include "platform/base/process_settings.h"
#include "platform/media/preview/audio_envelope_reader.h"
#include "platform/media/preview/keyframe_thumbnail_reader.h"
#include "platform/media/preview/thumbnail_slots.h"
#include "support/bench_tools.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr int pictureHeight = 64;
constexpr int stripSlots = 20;

double secondsOf(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

std::vector<std::string> ffmpegPicture(const fs::path& file, double at) {
    return {"ffmpeg",   "-nostdin",    "-v",
            "error",    "-ss",         std::to_string(at),
            "-i",       file.string(), "-frames:v",
            "1",        "-vf",         "scale=-2:" + std::to_string(pictureHeight),
            "-pix_fmt", "rgba",        "-f",
            "rawvideo", "-y",          "/dev/null"};
}

fs::path makeHevc4k(const fs::path& folder) {
    const fs::path target = folder / "hevc-30s-2160p.mp4";
    if (fs::exists(target))
        return target;
    fs::create_directories(folder);
    std::cerr << "making " << target << " (once)...\n";
    const std::string segment = (folder / "segment-hevc.mp4").string();
    const std::string list = (folder / "list-hevc.txt").string();
    shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=3840x2160:rate=30:duration=10 "
          "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 -c:v libx265 -preset "
          "ultrafast -x265-params log-level=error:keyint=60:min-keyint=60:scenecut=0 "
          "-pix_fmt yuv420p -tag:v hvc1 -c:a aac -b:a 96k -shortest -f mp4 " +
          segment);
    std::ofstream(list) << "file segment-hevc.mp4\nfile segment-hevc.mp4\nfile segment-hevc.mp4\n";
    shell("ffmpeg -v error -nostdin -y -f concat -safe 0 -i " + list + " -c copy -f mp4 " +
          (folder / "partial-hevc.mp4").string());
    fs::rename(folder / "partial-hevc.mp4", target);
    fs::remove(segment);
    fs::remove(list);
    return target;
}

void compare(const std::string& title, const fs::path& file, double seconds, int runs) {
    // Keyframes every 2 s, as the files are made.
    std::vector<CMTime> keyframes;
    for (int t = 0; t < static_cast<int>(seconds); t += 2)
        keyframes.push_back(CMTime::make(t, 1));
    const std::vector<CMTime> slots = thumbnailSlotTimes(keyframes, 0, seconds, stripSlots);
    const double middle = keyframes[keyframes.size() / 2].seconds();

    std::vector<double> oursFirst, theirsFirst, oursStrip, theirsStrip, oursSound, theirsSound;
    const int threads = static_cast<int>(std::min(8u, std::thread::hardware_concurrency()));
    for (int i = 0; i < runs; ++i) {
        oursFirst.push_back(secondsOf([&] {
            KeyframeThumbnailReader reader(file, pictureHeight);
            reader.read(CMTime::make(static_cast<int64_t>(middle), 1));
        }));
        theirsFirst.push_back(run(ffmpegPicture(file, middle)).seconds);
        oursStrip.push_back(secondsOf([&] {
            KeyframeThumbnailReader reader(file, pictureHeight);
            for (const CMTime& slot : slots)
                reader.read(slot);
        }));
        theirsStrip.push_back(secondsOf([&] {
            for (const CMTime& slot : slots)
                run(ffmpegPicture(file, slot.seconds()));
        }));
        oursSound.push_back(secondsOf([&] {
            readAudioEnvelope({file, 0, seconds, 2048, threads}, {}, {});
        }));
        theirsSound.push_back(run({"ffmpeg", "-nostdin", "-v", "error", "-vn", "-i", file.string(),
                                   "-f", "null", "-"})
                                  .seconds);
    }
    std::printf("%s\n", title.c_str());
    std::printf("  first thumbnail: ours %.3f s, ffmpeg %.3f s, ratio %.2f (goal <= 1.0)\n",
                median(oursFirst), median(theirsFirst), median(oursFirst) / median(theirsFirst));
    std::printf("  strip of %d: ours %.3f s, %d ffmpeg runs %.3f s, ratio %.2f (goal <= 0.3)\n",
                stripSlots, median(oursStrip), stripSlots, median(theirsStrip),
                median(oursStrip) / median(theirsStrip));
    std::printf("  envelope (%d segments): ours %.3f s, ffmpeg -vn -f null %.3f s, ratio %.2f "
                "(goal <= 0.5)\n",
                threads, median(oursSound), median(theirsSound),
                median(oursSound) / median(theirsSound));
}

} // namespace

int main(int argc, char* argv[]) {
    applyProcessSettings();
    const std::optional<Options> options = parseOptions(argc, argv, 3);
    if (!options)
        return 2;
    try {
        const fs::path hd = threeMinutes1080p(options->media);
        compare("3 minutes of 1080p30 H.264", hd, 180, options->runs);
        compare("30 s of 2160p30 HEVC", makeHevc4k(options->media), 30, options->runs);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
