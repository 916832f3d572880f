#pragma once

#include "model/trim_clip.h"
#include "platform/media/composition/video_composition.h"
#include "platform/media/types/cm_time.h"
#include "platform/media/types/geometry.h"

// The geometry of a re-encoded join: every clip is turned upright by its own transform,
// scaled to fit one frame without distortion and centred in it.

// The clip's natural rectangle mapped through its transform: its upright size, and the
// offset that the transform introduces.
CGRect displayedBox(const TrimClip& clip);

// The output frame: the first clip's upright size, each side made even (an odd side loses
// a pixel) and at least 2.
CGSize outputFrameSize(const TrimClip& first);

// One frame at the first clip's rate, at timescale 60000; rates below 1 count as 1.
CMTime outputFrameDuration(float fps);

// The clip's transform, then the translation that cancels its offset, a uniform scale to
// fit the frame, and the translation that centres it.
CGAffineTransform layerTransform(const TrimClip& clip, const CGSize& renderSize);

// The instruction that draws `clip` over [at, at + duration) of the output.
VideoCompositionInstruction clipInstruction(const TrimClip& clip, const CGSize& renderSize,
                                            int videoTrackID, const CMTime& at,
                                            const CMTime& duration);
