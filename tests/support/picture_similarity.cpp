// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/picture_similarity.h"

#include "support/process.h"

// Measures how near pictures come to their source in two ways. lumaSsim works on luma already
// decoded, averaging 8x8 windows set 4 pixels apart; rgbPsnr leaves decoding, cutting and scaling
// to one run of ffmpeg and reads the average from its log. Both return 0 when there is nothing to
// compare.
double lumaSsim(const media_probe::Picture& a, const media_probe::Picture& b) {
    if (a.width != b.width || a.height != b.height || a.width < 8 || a.height < 8)
        return 0;
    constexpr double c1 = (0.01 * 255) * (0.01 * 255);
    constexpr double c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    int windows = 0;
    for (int top = 0; top + 8 <= a.height; top += 4)
        for (int left = 0; left + 8 <= a.width; left += 4) {
            double sumA = 0, sumB = 0, sumAA = 0, sumBB = 0, sumAB = 0;
            for (int y = top; y < top + 8; ++y)
                for (int x = left; x < left + 8; ++x) {
                    const double pa = a.at(x, y), pb = b.at(x, y);
                    sumA += pa;
                    sumB += pb;
                    sumAA += pa * pa;
                    sumBB += pb * pb;
                    sumAB += pa * pb;
                }
            constexpr double n = 64;
            const double meanA = sumA / n, meanB = sumB / n;
            // The mean of squares less the squared mean needs one pass: half 0 and half 10 gives
            // 50 - 25 = 25.
            const double varA = sumAA / n - meanA * meanA, varB = sumBB / n - meanB * meanB;
            const double covariance = sumAB / n - meanA * meanB;
            total += ((2 * meanA * meanB + c1) * (2 * covariance + c2)) /
                     ((meanA * meanA + meanB * meanB + c1) * (varA + varB + c2));
            ++windows;
        }
    return total / windows;
}

double rgbPsnr(const std::filesystem::path& output, int first, int frames, const std::string& crop,
               const std::filesystem::path& source, int sourceFirst, const std::string& size) {
    // end_frame is exclusive: 5 frames from 10 are 10 to 14. Restarting both cuts at time 0 lets
    // psnr, which pairs frames by timestamp, line them up.
    const auto cut = [&](int from) {
        return "trim=start_frame=" + std::to_string(from) +
               ":end_frame=" + std::to_string(from + frames) + ",setpts=PTS-STARTPTS";
    };
    // psnr logs its summary at info level; a quieter -v would hide it.
    const ProcessResult result = runProcess(
        {"ffmpeg", "-nostdin", "-v", "info", "-i", output.string(), "-i", source.string(), "-lavfi",
         "[0:v]" + cut(first) + ",crop=" + crop + ",format=gbrp[ours];[1:v]" + cut(sourceFirst) +
             ",scale=" + size + ",format=yuv420p,format=gbrp[theirs];[ours][theirs]psnr",
         "-f", "null", "-"});
    const size_t at = result.err.find("average:");
    if (result.exitCode != 0 || at == std::string::npos)
        return 0;
    // Skips the 8 characters of "average:". Identical pictures print "inf", which stod reads as
    // infinity.
    return std::stod(result.err.substr(at + 8));
}
