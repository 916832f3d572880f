// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/thumbnail_cache.h"

#include <algorithm>

// Keeps strips in a list ordered by last use, with a running total of their bytes. Looking up and
// inserting both move the strip to the front, so eviction can drop whole strips from the back and
// treat the front one as in use. Whatever adds or removes a picture must adjust the totals too.
std::list<ThumbnailCache::Strip>::iterator ThumbnailCache::touch(const Key& key) {
    auto found = std::find_if(m_strips.begin(), m_strips.end(),
                              [&](const Strip& strip) { return strip.key == key; });
    if (found == m_strips.end())
        return m_strips.end();
    // Splicing relinks the strip without copying it, so pointers to its pictures stay valid.
    m_strips.splice(m_strips.begin(), m_strips, found);
    return m_strips.begin();
}

// The pointer leads into the cache: copy the image before the next insert or keepOnly, which may
// remove it.
const QImage* ThumbnailCache::find(const Key& key, const CMTime& keyframe) {
    auto strip = touch(key);
    if (strip == m_strips.end())
        return nullptr;
    auto picture = strip->pictures.find(keyframe);
    return picture == strip->pictures.end() ? nullptr : &picture->second;
}

void ThumbnailCache::insert(const Key& key, const CMTime& keyframe, QImage picture) {
    auto strip = touch(key);
    if (strip == m_strips.end()) {
        m_strips.push_front(Strip{key, {}, 0});
        strip = m_strips.begin();
    }
    // Read before the picture is moved away.
    const auto size = static_cast<size_t>(picture.sizeInBytes());
    // A keyframe already present keeps its old picture, and the totals stay as they are.
    auto [place, added] = strip->pictures.try_emplace(keyframe, std::move(picture));
    if (!added)
        return;
    strip->bytes += size;
    m_bytes += size;
    evictBeyondLimit();
}

void ThumbnailCache::keepOnly(const std::set<QString>& clips) {
    for (auto strip = m_strips.begin(); strip != m_strips.end();)
        if (!clips.count(strip->key.clip)) {
            m_bytes -= strip->bytes;
            strip = m_strips.erase(strip);
        } else {
            ++strip;
        }
}

void ThumbnailCache::evictBeyondLimit() {
    // Whole strips of other clips and sizes first; then pictures of the strip
    // in use, from its start (the ones shown stay on screen in any case).
    while (m_bytes > m_limit && m_strips.size() > 1) {
        m_bytes -= m_strips.back().bytes;
        m_strips.pop_back();
    }
    if (m_bytes > m_limit && !m_strips.empty()) {
        Strip& current = m_strips.front();
        // Goes from the earliest keyframe on, even if that one was just inserted; a picture larger
        // than the whole limit is not kept.
        while (m_bytes > m_limit && !current.pictures.empty()) {
            auto first = current.pictures.begin();
            const auto size = static_cast<size_t>(first->second.sizeInBytes());
            current.bytes -= size;
            m_bytes -= size;
            current.pictures.erase(first);
        }
    }
}
