// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// A shared library that the lazy binding test loads through stubs: each function gives
// back what it was passed, folded so that a lost, swapped or truncated argument shows.

#include "lazy_probe.h"

#include <cstdarg>
#include <cstdio>

extern "C" {

unsigned long long probe_integers(int a, long b, unsigned short c, long long d, signed char e,
                                  long f, int g, long h) {
    return probeFold({a, b, c, d, e, f, g, h});
}

const char* probe_pointer(const char* text, unsigned long skip) {
    return text + skip;
}

double probe_doubles(double a, double b, double c, double d, double e, double f, double g, double h,
                     double i, int scale) {
    return (a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i) * scale;
}

ProbePair probe_pair(ProbePair pair, float factor) {
    return {pair.second * static_cast<int>(factor), pair.first};
}

int probe_format(char* out, unsigned long size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(out, size, format, arguments);
    va_end(arguments);
    return written;
}

} // extern "C"
