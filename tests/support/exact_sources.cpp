// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/exact_sources.h"

#include "support/fixtures.h"

// Lists the sources for exact cuts and turns each into a fixture file. The list is built once and
// lives until the program ends, so references to its entries stay valid.
const std::vector<ExactSource>& exactSources() {
    static const std::vector<ExactSource> sources = {
        {"gop2_9s.mp4", "30"},
        {"h264_open_gop.mp4", "30"},
        {"h264_open_gop_cavlc.mp4", nullptr},
        {"h264_high10.mp4", nullptr},
    };
    return sources;
}

std::filesystem::path exactSourceFile(const ExactSource& source, bool twin) {
    FixtureVariant variant;
    if (source.keyint != nullptr) {
        variant.settings.emplace_back("PLONTRIM_FIXTURE_SECONDS", "3");
        variant.settings.emplace_back("PLONTRIM_FIXTURE_KEYINT", source.keyint);
    }
    if (twin)
        variant.settings.emplace_back("PLONTRIM_FIXTURE_PATTERN", "testsrc");
    // The tag tells the twin's variant from the plain one. A source without keyint that is not a
    // twin has no settings and keeps the default variant.
    if (!variant.settings.empty())
        variant.tag = twin ? "exact-twin" : "exact";
    return fixture(source.file, variant);
}
