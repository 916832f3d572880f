// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// What tone-mapping HDR clips into an SDR re-encode costs against the SDR path, in one run:
// - drawing one 1080p picture into an SDR frame, in this process: a 10-bit PQ picture
//   (tone-mapped), the same picture tagged SDR BT.709 (only scaled to 8 bits) and an 8-bit
//   BT.601 picture (converted by zimg into BT.709);
// - a whole re-encoded join, by `plontrim-cli export --reencode`: 10 s of 1080p30 PQ HEVC
//   followed by 1 s of SDR, against its twin whose first clip is the same 10-bit HEVC
//   tagged SDR BT.709, so that both decode alike and differ only in the tone-mapping.
// The files live in PLONTRIM_BENCH_MEDIA (default: "media" beside this program). Run from
// an optimised build without sanitizers.
// Usage: tone_map_bench [--cli PATH] [--runs N]

#include "platform/base/process_settings.h"
#include "platform/media/export/reencode/layer_renderer.h"
#include "support/bench_tools.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

// A picture of diagonal ramps in every plane, so that no row or pixel repeats the next.
Frame rampPicture(AVPixelFormat format, const VideoColour& colour) {
    Frame frame = makeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 64) < 0)
        throw std::runtime_error("cannot allocate a picture");
    const bool wide = format == AV_PIX_FMT_YUV420P10LE;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? width / 2 : width, h = plane ? height / 2 : height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int value = plane == 0 ? 64 + (x + y) % 876 : 448 + (x * 3 + y + plane) % 128;
                uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
                if (wide) {
                    const uint16_t sample = static_cast<uint16_t>(value);
                    std::memcpy(row + 2 * x, &sample, 2);
                } else {
                    row[x] = static_cast<uint8_t>(value / 4);
                }
            }
    }
    frame->color_primaries = static_cast<AVColorPrimaries>(colour.primaries);
    frame->color_trc = static_cast<AVColorTransferCharacteristic>(colour.transfer);
    frame->colorspace = static_cast<AVColorSpace>(colour.matrix);
    return frame;
}

// Milliseconds a picture takes to draw into a 1080p SDR frame, the median of `rounds`.
double renderMilliseconds(const Frame& picture, int rounds) {
    LayerRenderer renderer({}, {width, height}, width, height,
                           static_cast<AVPixelFormat>(picture->format));
    std::vector<double> times;
    for (int i = 0; i < rounds + 1; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const Frame drawn = renderer.render(picture.get());
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (i > 0) // the first builds the conversions
            times.push_back(took.count());
    }
    return median(times);
}

fs::path makeHevc(const fs::path& folder, const std::string& name, const std::string& tags) {
    const fs::path file = folder / name;
    if (!fs::exists(file))
        shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10"
              " -c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p10le " +
              tags + " '" + file.string() + "'");
    return file;
}

} // namespace

int main(int argc, char* argv[]) {
    applyProcessSettings();
    const std::optional<Options> options = parseOptions(argc, argv, 3);
    if (!options)
        return 2;
    try {
        const VideoColour pq{AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_BT2020_NCL};
        const VideoColour hd{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709};
        const VideoColour sd{AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_SPC_SMPTE170M};
        const double toneMapped = renderMilliseconds(rampPicture(AV_PIX_FMT_YUV420P10LE, pq), 30);
        const double sdr10 = renderMilliseconds(rampPicture(AV_PIX_FMT_YUV420P10LE, hd), 30);
        const double converted = renderMilliseconds(rampPicture(AV_PIX_FMT_YUV420P, sd), 30);
        std::printf("drawing one 1080p picture into an SDR frame (median of 30)\n");
        std::printf("  PQ, tone-mapped         %.2f ms\n", toneMapped);
        std::printf("  SDR 10-bit, scaled      %.2f ms (tone-mapping ratio %.2f)\n", sdr10,
                    toneMapped / sdr10);
        std::printf("  SDR BT.601, converted   %.2f ms (tone-mapping ratio %.2f)\n", converted,
                    toneMapped / converted);

        fs::create_directories(options->media);
        const fs::path hdr = makeHevc(options->media, "pq-10s-1080p.mp4",
                                      "-color_primaries bt2020 -color_trc smpte2084 "
                                      "-colorspace bt2020nc");
        const fs::path twin = makeHevc(options->media, "sdr10-10s-1080p.mp4",
                                       "-color_primaries bt709 -color_trc bt709 -colorspace bt709");
        const fs::path work = options->media / "tone-map-bench";
        fs::remove_all(work);
        fs::create_directories(work);
        auto exportJoin = [&](const fs::path& first) {
            const fs::path out = work / "out.mp4";
            fs::remove(out);
            return run({options->cli.string(), "export", "--reencode", "--out", out.string(),
                        "--in", first.string(), "--in", twin.string(), "--end", "1"})
                .seconds;
        };
        std::vector<double> mapped, plain;
        for (int i = 0; i < options->runs; ++i) {
            // Alternating who goes first evens out whatever else the machine is doing.
            if (i % 2 == 0) {
                mapped.push_back(exportJoin(hdr));
                plain.push_back(exportJoin(twin));
            } else {
                plain.push_back(exportJoin(twin));
                mapped.push_back(exportJoin(hdr));
            }
        }
        std::printf("re-encoding 10 s of 1080p30 and 1 s of SDR, %d runs each\n", options->runs);
        std::printf("  PQ first, tone-mapped   %.3f s\n", median(mapped));
        std::printf("  SDR twin first          %.3f s\n", median(plain));
        std::printf("  time ratio %.3f\n", median(mapped) / median(plain));
        fs::remove_all(work);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
