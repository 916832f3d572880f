// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/export/export_job.h"

#include <stop_token>

// Decodes every frame of the composition, renders it through the video composition into
// one frame size at one constant rate, and encodes H.264 (libx264, CRF 18, preset medium,
// High profile, yuv420p) with AAC-LC audio at 48 kHz and 192 kb/s in the channel count of
// the first segment with audio; where a segment has no audio the output holds silence.
// Decoding, rendering, the audio and encoding run on threads of their own, with few
// pictures in flight between them and inside the encoder, whatever the number of cores.
// Throws MediaError, or CancellationError once `stop` is requested.
void exportReencoded(const ExportRequest& request, ExportProgress& progress,
                     const std::stop_token& stop);
