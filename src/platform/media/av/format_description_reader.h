// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/types/format_description.h"

#include <string>

struct AVCodecParameters;

// The description of one stream's format, from the parameters the demuxer found for it.
// A container's pixel aspect ('pasp'), when it has one, is what players show and stands
// for the bitstream's.
CMFormatDescription makeFormatDescription(const AVCodecParameters& parameters,
                                          int containerAspectNum = 0, int containerAspectDen = 1);

// The codec's four-character code as a movie file names it ('avc1', 'hvc1', 'mp4a'):
// the stored tag when there is one, else the usual tag for the codec; 0 when it has none.
FourCharCode mediaSubtypeOf(const AVCodecParameters& parameters);

// The media library's short names: "h264", "yuv420p", "fltp"; empty when unknown.
std::string codecNameOf(const FormatDescriptionContent& content);
std::string pixelFormatNameOf(const FormatDescriptionContent& content);
std::string sampleFormatNameOf(const FormatDescriptionContent& content);
