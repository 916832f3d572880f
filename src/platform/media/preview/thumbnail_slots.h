// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/types/cm_time.h"

#include <vector>

// Which keyframe each slot of a filmstrip shows. The strip spans a clip's time from
// `first` over `span` seconds in `slots` equal slots; each slot shows the keyframe nearest
// the time at its middle (the earlier one on a tie), exactly as listed. `keyframes` are
// the pictures, ascending (not the track's end). Slots may share a keyframe when keyframes
// are sparser than slots; none at all when there are no keyframes or no slots.
std::vector<CMTime> thumbnailSlotTimes(const std::vector<CMTime>& keyframes, double first,
                                       double span, int slots);

// The order to make a strip's slots in: the middle first, then outwards, alternating sides,
// so the part a person looks at first fills first.
std::vector<int> middleOutOrder(int slots);
