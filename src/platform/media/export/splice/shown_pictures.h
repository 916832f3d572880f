// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"

#include <cstdint>
#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

// The pictures shown at `wanted` (presentation times in the stream's time base) decoded
// from `packets`, stored packets of `stream` in decode order from a sync sample on; in
// presentation order, fewer when some did not come out of the decoder whole. Pictures that
// nothing refers to and that are not wanted are not decoded at all. Throws MediaError,
// naming `name`, when the decoder fails, or CancellationError once `stop` is requested
// (checked at every packet).
std::vector<Frame> decodeShownPictures(const AVStream* stream, const std::vector<Packet>& packets,
                                       const std::set<int64_t>& wanted, const std::string& name,
                                       const std::stop_token& stop = {});
// The same, each picture handed to `take` as the decoder gives it out (in presentation
// order for a stream that states its reordering), so that no more than the decoder's own
// pictures are held at once.
void forEachShownPicture(const AVStream* stream, const std::vector<Packet>& packets,
                         const std::set<int64_t>& wanted, const std::string& name,
                         const std::function<void(Frame)>& take, const std::stop_token& stop = {});
