// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/media_probe.h"

#include <filesystem>
#include <string>

// The structural similarity of two decoded pictures' luma (1 when equal), averaged over 8x8
// windows: how near a re-encoded picture comes to the one it stands in for. Pictures of
// different sizes give 0.
double lumaSsim(const media_probe::Picture& a, const media_probe::Picture& b);

// The PSNR of `frames` pictures of `output` from `first`, cropped to `crop` ("w:h:x:y"),
// against those of `source` from `sourceFirst` scaled to the crop's size `size` ("w:h"; in
// 4:2:0, as the output holds it), in RGB as ffmpeg shows each by its own colour tags; 0 when
// ffmpeg fails.
double rgbPsnr(const std::filesystem::path& output, int first, int frames, const std::string& crop,
               const std::filesystem::path& source, int sourceFirst, const std::string& size);
