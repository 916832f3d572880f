// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/trim_clip.h"
#include "platform/media/composition/video_composition.h"
#include "platform/media/types/cm_time.h"
#include "platform/media/types/geometry.h"

// The geometry of a re-encoded join: every clip is turned upright by its own transform,
// scaled to fit one frame without distortion and centred in it.

// The width of one of the clip's stored pixels as shown, its height 1: 1 for square pixels
// and where the clip does not say.
double pixelAspect(const TrimClip& clip);

// The clip's natural rectangle widened by its pixel aspect and mapped through its
// transform: its upright size as shown, and the offset that the transform introduces.
CGRect displayedBox(const TrimClip& clip);

// The output frame, in square pixels: the first clip's upright size as shown, each side
// made even (an odd side loses a pixel) and at least 2.
CGSize outputFrameSize(const TrimClip& first);

// One frame at the first clip's rate, at timescale 60000; rates below 1 count as 1.
CMTime outputFrameDuration(float fps);

// The clip's pixel aspect, its transform, then the translation that cancels its offset, a
// uniform scale to fit the frame, and the translation that centres it.
CGAffineTransform layerTransform(const TrimClip& clip, const CGSize& renderSize);

// The instruction that draws `clip` over [at, at + duration) of the output.
VideoCompositionInstruction clipInstruction(const TrimClip& clip, const CGSize& renderSize,
                                            int videoTrackID, const CMTime& at,
                                            const CMTime& duration);
