// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/trim_project.h"

#include "support/clip_builder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Checks how a project adds, removes, reorders and trims its clips, and what happens to the
// selection meanwhile. Each clip gets a one-letter name as its path, so order() can show a whole
// project as a string such as "ABC". The selection is held as a clip's id, not as a position, and
// selectedIndex() looks that id up in the current list. Most tests start from abc(), a full
// project with A selected.
TrimClip named(const char* name) {
    return clipWithKeyframeSeconds({0, 2, 4}, name);
}

// The clip names in project order, e.g. "ABC".
std::string order(const TrimProject& project) {
    std::string names;
    for (const TrimClip& clip : project.clips)
        names += clip.url.string();
    return names;
}

// Gives "none" both when nothing is selected and when the selected id belongs to no clip in the
// list.
std::string selectedName(const TrimProject& project) {
    std::optional<size_t> index = project.selectedIndex();
    return index ? project.clips[*index].url.string() : "none";
}

// Three clips fill the project, and adding them to an empty one selects the first, so no test
// needs to select A itself.
TrimProject abc() {
    TrimProject project;
    project.add({named("A"), named("B"), named("C")});
    return project;
}

// A project holds up to three clips. The count asked for must be at least one and fit in what is
// left: with two clips in, 1 fits and 2 does not.
TEST(TrimProject, CanAddCountsTheRoomLeft) {
    TrimProject project;
    EXPECT_FALSE(project.canAdd(0));
    EXPECT_FALSE(project.canAdd(-1));
    EXPECT_TRUE(project.canAdd(3));
    EXPECT_FALSE(project.canAdd(4));
    project.add({named("A"), named("B")});
    EXPECT_TRUE(project.canAdd(1));
    EXPECT_FALSE(project.canAdd(2));
    EXPECT_FALSE(project.canAdd(0));
    project.add({named("C")});
    EXPECT_FALSE(project.canAdd(1));
}

TEST(TrimProject, AddIsAllOrNothing) {
    TrimProject project;
    // An empty list is accepted without effect and leaves nothing selected.
    project.add({});
    EXPECT_TRUE(project.clips.empty());
    EXPECT_FALSE(project.selected);

    project.add({named("A"), named("B")});
    EXPECT_EQ(order(project), "AB");
    EXPECT_EQ(selectedName(project), "A");
    // Two clips plus two more would make four, so the whole list is refused.
    project.add({named("C"), named("D")});
    EXPECT_EQ(order(project), "AB"); // not even C
    project.add({named("C")});
    EXPECT_EQ(order(project), "ABC");

    TrimProject full = abc();
    EXPECT_EQ(order(full), "ABC");
    EXPECT_EQ(selectedName(full), "A");
}

TEST(TrimProject, AddKeepsAnExistingSelection) {
    TrimProject project;
    project.add({named("A"), named("B")});
    // Selecting something other than the first clip shows that a later add does not reset the
    // selection.
    project.selected = project.clips[1].id;
    project.add({named("C")});
    EXPECT_EQ(selectedName(project), "B");
}

TEST(TrimProject, RemovePassesTheSelectionOn) {
    struct Case {
        size_t removed;
        size_t selectedBefore;
        std::string order;
        std::string selected;
    };
    // Removing B at index 1 lets C slide into that index and take the selection. Removing C at
    // index 2 leaves that index empty, so the selection falls back to B. When A goes while C is
    // selected, C moves from index 2 to 1 but keeps its id.
    const Case cases[] = {
        {1, 1, "AC", "C"},                    // the clip that took its place
        {2, 2, "AB", "B"},                    // the new last clip
        {0, 0, "BC", "B"}, {0, 2, "BC", "C"}, // an unselected clip: selection stays
        {2, 0, "AB", "A"},
    };
    for (const Case& c : cases) {
        TrimProject project = abc();
        project.selected = project.clips[c.selectedBefore].id;
        project.remove(project.clips[c.removed].id);
        EXPECT_EQ(order(project), c.order);
        EXPECT_EQ(selectedName(project), c.selected) << "removed " << c.removed;
    }

    TrimProject single;
    single.add({named("A")});
    // With no clip left to take over, the selection is cleared.
    single.remove(single.clips[0].id);
    EXPECT_TRUE(single.clips.empty());
    EXPECT_FALSE(single.selected);

    TrimProject project = abc();
    // A fresh Uuid matches none of the clips, so both the list and the selection stay as they are.
    project.remove(Uuid());
    EXPECT_EQ(order(project), "ABC");
    EXPECT_EQ(selectedName(project), "A");

    // With nothing selected beforehand, the clip that slides into the freed place must not become
    // selected.
    TrimProject nothingSelected = abc();
    nothingSelected.selected.reset();
    nothingSelected.remove(nothingSelected.clips[0].id);
    EXPECT_FALSE(nothingSelected.selected);
}

TEST(TrimProject, MoveTakesTheTargetsPosition) {
    struct Case {
        size_t from, to;
        bool moved;
        std::string order;
    };
    // The clip is taken out and put back at the index the target had: moving A from 0 to 2 leaves
    // BC, then gives BCA. Moving a clip onto itself reports false.
    const Case cases[] = {
        {0, 2, true, "BCA"}, {2, 0, true, "CAB"}, {1, 1, false, "ABC"},
        {0, 1, true, "BAC"}, {1, 0, true, "BAC"}, {1, 2, true, "ACB"},
    };
    for (const Case& c : cases) {
        TrimProject project = abc();
        project.selected = project.clips[1].id;
        EXPECT_EQ(project.move(project.clips[c.from].id, project.clips[c.to].id), c.moved);
        EXPECT_EQ(order(project), c.order) << c.from << "->" << c.to;
        EXPECT_EQ(selectedName(project), "B"); // the selection follows the clip, not the slot
    }
    TrimProject project = abc();
    // An unknown id on either side reports false and changes nothing.
    EXPECT_FALSE(project.move(Uuid(), project.clips[0].id));
    EXPECT_FALSE(project.move(project.clips[0].id, Uuid()));
    EXPECT_EQ(order(project), "ABC");
}

TEST(TrimProject, OffsetSwapsWithinBounds) {
    struct Case {
        size_t index;
        int n;
        std::string order;
    };
    // The two clips swap places and the one between them stays: A offset by 2 gives CBA, where a
    // move would give BCA. An offset that leads outside the list is ignored, not clamped, as {1,
    // 5} shows.
    const Case cases[] = {
        {0, 1, "BAC"}, {2, -1, "ACB"}, {0, -1, "ABC"}, {2, 1, "ABC"}, {0, 2, "CBA"}, {1, 5, "ABC"},
    };
    for (const Case& c : cases) {
        TrimProject project = abc();
        project.offset(project.clips[c.index].id, c.n);
        EXPECT_EQ(order(project), c.order) << c.index << " by " << c.n;
        EXPECT_EQ(selectedName(project), "A");
    }
    TrimProject project = abc();
    project.offset(Uuid(), 1);
    EXPECT_EQ(order(project), "ABC");
}

TEST(TrimProject, SetStartAndEndStoreTheTimeUnchanged) {
    TrimProject project = abc();
    // 7/3 s and the rounding flag would not survive a trip through seconds, so they show that the
    // CMTime is stored whole.
    CMTime odd{7, 3, CMTime::Valid | CMTime::HasBeenRounded, 0};
    project.setStart(odd, 1);
    project.setEnd(CMTime::make(1, 1), 1); // before the start: not the project's concern
    EXPECT_EQ(project.clips[1].start.value, 7);
    EXPECT_EQ(project.clips[1].start.flags, odd.flags);
    EXPECT_EQ(project.clips[1].end, CMTime::make(1, 1));
    project.setStart(odd, 3); // no such clip: ignored
    // The index one past the last clip must not spill over into the last clip either.
    EXPECT_EQ(project.clips[2].start, CMTime::zero());
}

TEST(TrimProject, SelectedIndexFindsTheSelectedClip) {
    TrimProject empty;
    EXPECT_EQ(empty.selectedIndex(), std::nullopt);
    TrimProject project = abc();
    project.selected = project.clips[2].id;
    EXPECT_EQ(project.selectedIndex(), 2u);
    // The new clip has an id of its own, so the selected id now matches nothing even though index
    // 2 is still filled.
    project.clips[2] = named("D"); // replaced without updating the selection
    EXPECT_EQ(project.selectedIndex(), std::nullopt);
    // Unlike add, constructing a project with clips does not select the first one.
    TrimProject given({named("X")}, std::nullopt);
    EXPECT_EQ(given.selectedIndex(), std::nullopt);
}

} // namespace
