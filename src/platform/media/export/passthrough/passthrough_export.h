// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/export/export_job.h"

#include <stop_token>

// Copies the stored samples of every segment of the composition into one new file,
// decoding none of them. Video segments begin at their start sync sample and keep, in
// storage order, the samples shown within their range; the pictures shown last in a range
// but decoded from the sync sample after it (an open GOP) are re-encoded as a run of their
// own in H.264, and left out in other codecs, so no picture from outside the range is ever
// in the file. Timestamps move per
// segment so the output starts at zero and decode times keep rising across joins. Audio
// packets that overlap each range follow one another without gaps, each within half a
// packet of where the composition puts it, the first preceded by the packets its decoding
// needs (the codec's preroll): hidden by the edit list before the first range, and at a
// seam taking the place of at most 30 ms of the earlier range's end (as much of the
// preroll as fits). A clip's video and audio are read through one demuxer. Throws
// MediaError (a source that ends before the samples its index lists is incomplete), or
// CancellationError once `stop` is requested.
void exportPassthrough(const ExportRequest& request, ExportProgress& progress,
                       const std::stop_token& stop);
