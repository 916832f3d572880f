// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/thumbnail_cache.h"

#include <gtest/gtest.h>

namespace {

// 10 × 10 RGBA: 400 bytes a picture.
QImage picture() {
    QImage image(10, 10, QImage::Format_RGBA8888);
    image.fill(Qt::gray);
    return image;
}

CMTime at(int64_t seconds) {
    return CMTime::make(seconds, 1);
}

TEST(ThumbnailCache, KeepsPicturesPerClipAndHeightWithinItsLimit) {
    ThumbnailCache cache(2000); // five pictures
    const ThumbnailCache::Key a{"a", 30}, aTall{"a", 60}, b{"b", 30};
    cache.insert(a, at(0), picture());
    cache.insert(a, at(2), picture());
    cache.insert(aTall, at(0), picture());
    EXPECT_NE(cache.find(a, at(2)), nullptr);
    EXPECT_EQ(cache.find(a, at(4)), nullptr);
    EXPECT_EQ(cache.find(b, at(0)), nullptr);
    cache.insert(a, at(2), picture()); // already there: nothing more is held
    EXPECT_EQ(cache.bytes(), 1200u);

    // Over the limit, the strip used least recently goes whole: a was just looked at.
    ASSERT_NE(cache.find(a, at(0)), nullptr);
    for (int64_t t = 0; t < 3; ++t)
        cache.insert(b, at(t), picture());
    EXPECT_EQ(cache.find(aTall, at(0)), nullptr);
    EXPECT_NE(cache.find(a, at(0)), nullptr);
    EXPECT_EQ(cache.bytes(), 2000u);

    // One strip alone over the limit loses its earliest pictures.
    ThumbnailCache small(800);
    for (int64_t t = 0; t < 3; ++t)
        small.insert(a, at(t), picture());
    EXPECT_EQ(small.find(a, at(0)), nullptr);
    EXPECT_NE(small.find(a, at(2)), nullptr);
    EXPECT_EQ(small.bytes(), 800u);
}

TEST(ThumbnailCache, RemovedClipsLoseEverySize) {
    ThumbnailCache cache;
    cache.insert({"a", 30}, at(0), picture());
    cache.insert({"a", 60}, at(0), picture());
    cache.insert({"b", 30}, at(0), picture());
    cache.keepOnly({"b"});
    EXPECT_EQ(cache.find({"a", 30}, at(0)), nullptr);
    EXPECT_EQ(cache.find({"a", 60}, at(0)), nullptr);
    EXPECT_NE(cache.find({"b", 30}, at(0)), nullptr);
    EXPECT_EQ(cache.bytes(), 400u);
}

} // namespace
