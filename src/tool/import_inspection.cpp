// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/import_inspection.h"

#include "platform/base/cancellation.h"

#include <exception>

// Runs the given inspection on each path in turn, keeping a returned clip in one list and an
// exception's text in the other. Cancellation leaves by exception, so results gathered so far are
// dropped.
InspectedFiles inspectFiles(const std::vector<std::filesystem::path>& urls,
                            const std::stop_token& stop, const ProgressCallback& progress,
                            const InspectFile& inspect) {
    InspectedFiles result;
    const size_t n = urls.size();
    for (size_t i = 0; i < n; ++i) {
        throwIfCancelled(stop);
        const std::string name = urls[i].filename().string();
        // Counts finished files: four files report 0, 0.25, 0.5 and 0.75, never 1.
        progress(static_cast<double>(i) / static_cast<double>(n), name);
        try {
            result.clips.push_back(inspect(urls[i], stop));
        } catch (const CancellationError&) {
            throw CancellationError();
        } catch (const std::exception& error) {
            result.failures.push_back(name + ": " + error.what());
        }
    }
    // A cancel that came while the last file was read still means nothing is added.
    throwIfCancelled(stop);
    return result;
}
