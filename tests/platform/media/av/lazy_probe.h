// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <initializer_list>

// The integers folded in order: any one lost, swapped or cut short changes it.
inline unsigned long long probeFold(std::initializer_list<long long> values) {
    unsigned long long folded = 0;
    for (long long value : values)
        folded = folded * 1000003 + static_cast<unsigned long long>(value);
    return folded;
}

// The functions of the lazy binding test's library: integers of every width, with two on
// the stack; a pointer; nine doubles (one on the stack) after which an integer; a small
// struct in registers beside a float; a variadic call with doubles, which counts its
// vector registers in al.

struct ProbePair {
    int first;
    int second;
};

extern "C" {
unsigned long long probe_integers(int a, long b, unsigned short c, long long d, signed char e,
                                  long f, int g, long h);
const char* probe_pointer(const char* text, unsigned long skip);
double probe_doubles(double a, double b, double c, double d, double e, double f, double g, double h,
                     double i, int scale);
ProbePair probe_pair(ProbePair pair, float factor);
int probe_format(char* out, unsigned long size, const char* format, ...);
// Not in the library: its stub's table names a library that is not there.
int probe_absent(int value);
}
