// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What an export must hold whatever way it was made, checked from outside: the output and
// its sources read through libavformat and libavcodec, and the ffmpeg command line as a
// plain consumer reads it, never through our own reader.

#include "platform/media/types/cm_time.h"

#include <filesystem>
#include <string>
#include <vector>

namespace export_check {

// One clip of the export: [start, end) of the source's video as libavformat presents it
// (its edit list applied), laid after the clips before it.
struct Range {
    std::filesystem::path source;
    CMTime start;
    CMTime end;
};

struct Findings {
    std::vector<std::string> faults; // one line each; none when the output is right
    // How the range's pictures came out: byte for byte, with other bytes that decode to
    // the same picture (rewritten headers), or to a similar one (re-encoded).
    int copied = 0;
    int rewritten = 0;
    int reencoded = 0;
    // Pictures of the ranges a copy leaves out because they cannot be copied alone: those
    // that hang on a range's end keyframe (where no re-encoder makes them), and those that
    // need the hidden lead-in of an edit starting between keyframes.
    int leftOut = 0;
};

// Checks that `output` holds exactly `ranges` one after another:
//  - video: every picture a range's source presents, once, at its exact offset, in the
//    source's decode order, decoding to the source's picture (the same pixels where its
//    bytes are the source's or decode the same; SSIM >= 0.99 where they were re-encoded);
//    no other picture presented; a constant-frame-rate decode at the first source's rate
//    gives the ranges' length in frames; the track lasts as its ranges. Missing may be only
//    what a copy cannot make, worked out from the sources (Findings::leftOut);
//  - audio (first track): every source packet inside a range at its offset within half a
//    packet (one packet may give way where the source's edits overlap); before a range
//    only the packets of its first 30 ms of pre-roll, which at a seam may take the place of
//    the last 30 ms of the range before;
//  - decode times strictly increasing in every track; two H.264 IDR pictures in a row
//    differ in idr_pic_id; decoding logs no error, through the
//    libraries and the ffmpeg command line; a stream copy into MPEG-4 and into Matroska
//    logs no warning that the same copy of the sources does not log.
// `work` is a directory for the copies.
Findings check(const std::filesystem::path& output, const std::vector<Range>& ranges,
               const std::filesystem::path& work);

} // namespace export_check
