// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/types/cm_time.h"

#include <QImage>
#include <QString>

#include <cstddef>
#include <list>
#include <map>
#include <set>

// Thumbnails already made, per clip and picture height, so that coming back to a clip or
// a size shows its strip at once. Holds at most `limit` bytes of pictures: the clips and
// sizes used least recently go first. Main thread only.
class ThumbnailCache {
public:
    static constexpr size_t defaultLimit = size_t{30} << 20;

    explicit ThumbnailCache(size_t limit = defaultLimit) : m_limit(limit) {}

    struct Key {
        QString clip;
        int pixelHeight = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // The picture of that keyframe, or null; marks the clip and size as just used.
    const QImage* find(const Key& key, const CMTime& keyframe);
    void insert(const Key& key, const CMTime& keyframe, QImage picture);
    // Every clip but these is gone: their pictures go too, at every size.
    void keepOnly(const std::set<QString>& clips);

    size_t bytes() const { return m_bytes; }

private:
    struct Strip {
        Key key;
        std::map<CMTime, QImage> pictures;
        size_t bytes = 0;
    };
    std::list<Strip>::iterator touch(const Key& key);
    void evictBeyondLimit();

    size_t m_limit;
    size_t m_bytes = 0;
    std::list<Strip> m_strips; // most recently used first
};
