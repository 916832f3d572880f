// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/file_filters.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// Checks the name filters that the file panels show. For opening, nameFilter puts one glob per
// extension behind a label, and anyCaseGlob writes each letter as a bracket class so that case
// doesn't matter. For saving, nameFiltersPerExtension makes one filter per container and
// filterIndexFor picks the one for a proposed name. That index is a position in the container
// list, so both calls must get the list in the same order.
TEST(FileFilters, OneFilterListsEachExtensionOnceInAnyCase) {
    EXPECT_EQ(anyCaseGlob("mp4"), "*.[mM][pP]4");
    EXPECT_EQ(nameFilter("Videos", {"mp4", "mov", "m4v"}),
              "Videos (*.[mM][pP]4 *.[mM][oO][vV] *.[mM]4[vV])");
    EXPECT_EQ(nameFilter("Videos", {"mp4", "MP4", "mov"}), "Videos (*.[mM][pP]4 *.[mM][oO][vV])")
        << "an extension given twice is listed once";
}

TEST(FileFilters, TheGlobsMatchTheAcceptedNamesInAnyCaseAndNothingElse) {
    struct Case {
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"a.mp4", true},  {"b.MOV", true},   {"c.m4v", true},      {"d.Mp4", true}, {"e.qt", false},
        {"f.f4v", false}, {"g.moov", false}, {"h.mp4.txt", false}, {"mp4", false},
    };
    const QString filter = nameFilter("Videos", {"mp4", "mov", "m4v"});
    // Turns "Videos (...)" into the bare globs: section takes what follows the opening bracket and
    // chopped drops the closing one.
    const QString globs = filter.section('(', 1).chopped(1);
    for (const Case& row : cases) {
        bool matched = false;
        for (const QString& glob : globs.split(' ')) {
            // Case-sensitive on purpose: the bracket classes must do the work, as they do
            // for GTK's panel.
            const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(glob));
            // One matching glob is enough, so the results are joined over all three.
            matched |= pattern.match(row.name).hasMatch();
        }
        EXPECT_EQ(matched, row.matches) << row.name;
    }
}

TEST(FileFilters, TheSavePanelSelectsTheProposedNamesContainer) {
    const std::vector<std::string> containers = {"mov", "mp4"};
    const QStringList filters = nameFiltersPerExtension(containers);
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].endsWith("(*.mov *.[mM][oO][vV])")) << filters[0].toStdString();
    EXPECT_TRUE(filters[1].endsWith("(*.mp4 *.[mM][pP]4)")) << filters[1].toStdString();
    EXPECT_FALSE(filters[0].startsWith(" (")) << "each filter has a name";

    struct Case {
        const char* proposed;
        int index;
    };
    // With {"mov", "mp4"}, index 0 is mov and 1 is mp4. A name with no extension, or with one
    // outside the list such as m4v, falls to mp4.
    for (const Case& row :
         {Case{"Holiday Trimmed.mp4", 1}, Case{"Holiday Joined.mov", 0}, Case{"A.MP4", 1},
          Case{"my.trip.Mov", 0}, Case{"No extension", 1}, Case{"clip.m4v", 1}})
        EXPECT_EQ(filterIndexFor(row.proposed, containers), row.index) << row.proposed;
}
