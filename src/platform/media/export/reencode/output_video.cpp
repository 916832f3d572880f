// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/output_video.h"

#include <algorithm>

// Settles the output's colour, depth and HDR metadata by comparing each source's transfer with the
// first one's. One SDR clip, a mix of PQ and HLG, or an empty list gives 8 bits.
OutputVideo chooseOutputVideo(const std::vector<SourceVideo>& sources, int height) {
    const bool oneHdrTransfer =
        !sources.empty() && hdrTransfer(sources.front().transfer) &&
        std::all_of(sources.begin(), sources.end(), [&](const SourceVideo& source) {
            return source.transfer == sources.front().transfer;
        });
    if (!oneHdrTransfer)
        return {outputColourFor(height), 8, {}};
    return {hdrOutputColour(sources.front().transfer), 10, sources.front().hdr};
}
