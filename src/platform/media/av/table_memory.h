#pragma once

// The sample tables of a long file (the demuxer's index, the muxer's: a few to tens of
// megabytes) grow by reallocation. Once a table of that size has been freed, glibc's
// adaptive threshold serves such blocks from the heap, where each growth leaves a hole
// behind: an inspection followed by an export would peak at half as much again. A fixed
// threshold keeps them mapped on their own, grown in place and returned when freed.
// Process-wide and idempotent: called before the media libraries first open a file.
void keepLargeTablesMapped();
