// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/picture_similarity.h"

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
            const double varA = sumAA / n - meanA * meanA, varB = sumBB / n - meanB * meanB;
            const double covariance = sumAB / n - meanA * meanB;
            total += ((2 * meanA * meanB + c1) * (2 * covariance + c2)) /
                     ((meanA * meanA + meanB * meanB + c1) * (varA + varB + c2));
            ++windows;
        }
    return total / windows;
}
