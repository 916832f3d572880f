// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/trim_clip.h"

#include <QString>

#include <string>
#include <vector>

// The name the save panel proposes (suggestedExportFileName); empty without clips.
QString suggestedExportName(const std::vector<TrimClip>& clips);

// The containers the save panel offers, as extensions: QuickTime movie, then MPEG-4 movie.
const std::vector<std::string>& exportExtensions();

// The question's detail: the differences, one a line, then why joining takes longer.
QString incompatibilityDetail(const std::vector<std::string>& lines);
