#pragma once

#include "model/trim_clip.h"

#include <QString>

#include <string>
#include <vector>

// The name the save panel proposes (suggestedExportFileName); empty without clips.
QString suggestedExportName(const std::vector<TrimClip>& clips);

// The MIME types the save panel offers: QuickTime movie, then MPEG-4 movie.
const std::vector<std::string>& exportTypes();

// The question's detail: the differences, one a line, then why joining takes longer.
QString incompatibilityDetail(const std::vector<std::string>& lines);
