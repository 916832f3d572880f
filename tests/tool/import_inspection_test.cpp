// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/import_inspection.h"

#include "engine/files/tool_error.h"
#include "platform/base/cancellation.h"
#include "support/clip_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fs = std::filesystem;

namespace {

struct Report {
    std::optional<double> fraction;
    std::string text;
    // Lets EXPECT_EQ compare whole vectors of reports; the fractions are compared exactly, without
    // a tolerance.
    friend bool operator==(const Report&, const Report&) = default;
};

} // namespace

TEST(ImportInspection, InspectsInOrderReportingBeforeEachAndListingFailures) {
    std::vector<Report> reports;
    std::vector<std::string> inspected;
    const InspectedFiles result = inspectFiles(
        {"/a/one.mp4", "/b/bad.mp4", "/c/three.mov"}, {},
        [&](std::optional<double> fraction, const std::string& text) {
            reports.push_back({fraction, text});
        },
        [&](const fs::path& url, const std::stop_token&) {
            // Recorded before the throw below, so the failing file still counts as inspected.
            inspected.push_back(url.filename().string());
            if (url.filename() == "bad.mp4")
                throw ToolError("No usable video keyframes were found.");
            // The clip gets the bare file name as its path, which is why the results below hold
            // "one.mp4" and not "/a/one.mp4".
            return clipWithKeyframeSeconds({0, 2}, url.filename().c_str());
        });
    EXPECT_EQ(inspected, (std::vector<std::string>{"one.mp4", "bad.mp4", "three.mov"}));
    // The fraction is the number of files already dealt with over the total: 0/3, 1/3, 2/3. The
    // failed file counts as dealt with, and 1 is never reported.
    EXPECT_EQ(reports, (std::vector<Report>{
                           {0.0, "one.mp4"}, {1.0 / 3, "bad.mp4"}, {2.0 / 3, "three.mov"}}));
    ASSERT_EQ(result.clips.size(), 2u);
    EXPECT_EQ(result.clips[0].url, "one.mp4");
    EXPECT_EQ(result.clips[1].url, "three.mov");
    // A failure reads as the file name without its folder, a colon and the error's message.
    EXPECT_EQ(result.failures,
              (std::vector<std::string>{"bad.mp4: No usable video keyframes were found."}));
}

TEST(ImportInspection, CancellationStopsTheWholeImport) {
    // Asked for before the second file: the second is never inspected.
    std::stop_source stop;
    int calls = 0;
    EXPECT_THROW(inspectFiles(
                     {"/a/one.mp4", "/a/two.mp4"}, stop.get_token(), [](auto, const auto&) {},
                     [&](const fs::path& url, const std::stop_token&) {
                         ++calls;
                         // This inspection still returns its clip normally, so the exception has
                         // to come from inspectFiles looking at the token afterwards.
                         stop.request_stop();
                         return clipWithKeyframeSeconds({0, 2}, url.filename().c_str());
                     }),
                 CancellationError);
    EXPECT_EQ(calls, 1);

    // Raised inside an inspection: passed on, not listed as a failure.
    calls = 0;
    // The empty token can never ask for a stop, so here the inspector's own exception is the only
    // source of the cancellation.
    EXPECT_THROW(inspectFiles(
                     {"/a/one.mp4", "/a/two.mp4"}, {}, [](auto, const auto&) {},
                     [&](const fs::path&, const std::stop_token&) -> TrimClip {
                         ++calls;
                         throw CancellationError();
                     }),
                 CancellationError);
    EXPECT_EQ(calls, 1);

    // Asked for while the last file was read: nothing comes back either.
    std::stop_source late;
    // With a single file there is no next one to check before, so the token must be looked at once
    // more after the last inspection.
    EXPECT_THROW(inspectFiles(
                     {"/a/one.mp4"}, late.get_token(), [](auto, const auto&) {},
                     [&](const fs::path& url, const std::stop_token&) {
                         late.request_stop();
                         return clipWithKeyframeSeconds({0, 2}, url.filename().c_str());
                     }),
                 CancellationError);
}

TEST(ImportInspection, AnEmptyListInspectsNothing) {
    // Stays false only if no progress at all is reported, not even a first fraction of 0.
    bool reported = false;
    const InspectedFiles result = inspectFiles(
        {}, {}, [&](auto, const auto&) { reported = true; },
        [](const fs::path&, const std::stop_token&) -> TrimClip {
            throw std::logic_error("nothing to inspect");
        });
    EXPECT_FALSE(reported);
    EXPECT_TRUE(result.clips.empty());
    EXPECT_TRUE(result.failures.empty());
}
