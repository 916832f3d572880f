// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/trim_clip.h"
#include "model/uuid.h"

#include <optional>
#include <vector>

// The clips to join, in output order, and which one is selected.
struct TrimProject {
    static constexpr int clipLimit = 3;

    std::vector<TrimClip> clips;
    std::optional<Uuid> selected;

    TrimProject() = default;
    TrimProject(std::vector<TrimClip> clips, std::optional<Uuid> selected)
        : clips(std::move(clips)), selected(selected) {}

    // Whether n more clips fit: at least one, and no more than the room left.
    bool canAdd(int n) const;
    // Appends all of them, or none when they do not fit; selects the first clip when
    // nothing is selected.
    void add(const std::vector<TrimClip>& added);
    // Removes the clip; a removed selection passes to the clip that took its place, or to
    // the new last clip.
    void remove(Uuid id); // by value: callers pass ids of the clips being removed
    // Moves the clip into the target's position; false when nothing moved.
    bool move(Uuid id, Uuid target);
    // Swaps the clip with the one n places away, when there is one.
    void offset(Uuid id, int n);
    // Store t unchanged, without snapping or clamping; an index past the end is ignored.
    void setStart(CMTime t, size_t index);
    void setEnd(CMTime t, size_t index);

    std::optional<size_t> selectedIndex() const;

private:
    std::optional<size_t> indexOf(const Uuid& id) const;
};
