// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/trim_project.h"

#include <algorithm>
#include <utility>

// Edits an ordered list of clips and keeps the selection as an id rather than a position, so
// reordering leaves the same clip selected. Edits that name a clip by id turn it into an index
// through indexOf first, and an unknown id changes nothing.
bool TrimProject::canAdd(int n) const {
    return n >= 1 && n <= clipLimit - static_cast<int>(clips.size());
}

void TrimProject::add(const std::vector<TrimClip>& added) {
    if (added.empty())
        return;
    // With two clips held and a limit of three, one place is left, so a batch of two is refused
    // whole.
    if (clipLimit - static_cast<int>(clips.size()) < static_cast<int>(added.size()))
        return;
    clips.insert(clips.end(), added.begin(), added.end());
    if (!selected)
        selected = clips.front().id;
}

void TrimProject::remove(Uuid id) {
    std::optional<size_t> index = indexOf(id);
    if (!index)
        return;
    clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(*index));
    if (selected != id)
        return;
    // After the erase, the old index names the clip that followed. Removing index 1 of three
    // selects the former third clip; removing index 2 gives min(2, 1) = 1, the new last.
    if (clips.empty())
        selected.reset();
    else
        selected = clips[std::min(*index, clips.size() - 1)].id;
}

bool TrimProject::move(Uuid id, Uuid target) {
    if (id == target)
        return false;
    std::optional<size_t> from = indexOf(id);
    if (!from)
        return false;
    std::optional<size_t> to = indexOf(target);
    if (!to)
        return false;
    TrimClip moving = std::move(clips[*from]);
    clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(*from));
    // The target's index from before the erase is used on purpose: in A B C, moving A to C gives B
    // C A, and moving C to A gives C A B. It is at most the shortened list's size, so the
    // insertion point is valid.
    clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(*to), std::move(moving));
    return true;
}

void TrimProject::offset(Uuid id, int n) {
    std::optional<size_t> from = indexOf(id);
    if (!from)
        return;
    long long to = static_cast<long long>(*from) + n;
    if (to < 0 || to >= static_cast<long long>(clips.size()))
        return;
    std::swap(clips[*from], clips[static_cast<size_t>(to)]);
}

// An index that names no clip is ignored: callers only pass existing ones, and a stale
// index from the views must not bring the app down.
void TrimProject::setStart(CMTime t, size_t index) {
    if (index < clips.size())
        clips[index].start = t;
}

void TrimProject::setEnd(CMTime t, size_t index) {
    if (index < clips.size())
        clips[index].end = t;
}

std::optional<size_t> TrimProject::selectedIndex() const {
    if (!selected)
        return std::nullopt;
    return indexOf(*selected);
}

std::optional<size_t> TrimProject::indexOf(const Uuid& id) const {
    auto found = std::find_if(clips.begin(), clips.end(),
                              [&](const TrimClip& clip) { return clip.id == id; });
    if (found == clips.end())
        return std::nullopt;
    return static_cast<size_t>(found - clips.begin());
}
