// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The settings that belong to the whole process, made once by every main() before the work
// starts: the app's and the Qt tests' right after their QApplication is made (it sets the
// locale from the environment) and before the first player; the others first thing.
// Library code never makes them, so a library does not change the process it runs in.
//
// - Allocations of 8 MiB and more stay mapped on their own. The sample tables of a long
//   file (the demuxer's index, the muxer's: a few to tens of megabytes) grow by
//   reallocation; once a table of that size has been freed, glibc's adaptive threshold
//   would serve such blocks from the heap, where each growth leaves a hole behind, and an
//   inspection followed by an export would peak at half as much again. A fixed threshold
//   keeps them grown in place and returned when freed. It is not lower because every
//   sample read is one allocation of its size: a file of megabyte samples (lossless or
//   intra masters) would map, fault in and unmap each one, doubling a copy's time.
//   The heap keeps up to twice that much free at its top, as glibc's adaptive rule would
//   for blocks of that size: fixing the first threshold leaves the second at 128 KiB, and
//   each such sample freed at the top would hand its pages back, to be faulted in again
//   for the next one (a third more system time in a copy of 2 MB pictures).
// - Numbers are formatted the C way (LC_NUMERIC "C"): libmpv refuses to start otherwise.
void applyProcessSettings();
