// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/export_source.h"

#include "support/fixtures.h"
#include "support/media_probe.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// After a seek to the start, every track of the source gives its first stored sample
// first, whichever track starts earlier and however the demuxer shifts its timestamps (an
// empty edit, B-frames, an offset on every stream).
TEST(ExportSource, SeekToStartGivesEveryTracksFirstSample) {
    for (const char* name : {"gop2_9s.mp4", "video_after_audio_bframes.mp4",
                             "export_late_audio.mp4", "ts_offset.mp4", "two_edits.mp4"}) {
        SCOPED_TRACE(name);
        const fs::path file = fixture(name);
        const media_probe::File probed = media_probe::probe(file);
        const int video = probed.streamOf(AVMEDIA_TYPE_VIDEO);
        const int audio = probed.streamOf(AVMEDIA_TYPE_AUDIO);
        ASSERT_GE(video, 0);
        ASSERT_GE(audio, 0);
        ExportSource source(file, {{video, MediaType::Video}, {audio, MediaType::Audio}});
        // From the middle first: the seek must not depend on where reading was.
        source.seek(av_rescale_q(2, AVRational{1, 1}, source.stream(video)->time_base));
        for (int attempt = 0; attempt < 2; ++attempt) {
            source.seekToStart();
            for (int track : {video, audio}) {
                SCOPED_TRACE(track);
                const media_probe::Packet expected = probed.packetsOf(track).front();
                Packet packet = makePacket();
                ASSERT_TRUE(source.read(track, packet.get()));
                EXPECT_EQ(packet->pts, expected.pts);
                EXPECT_EQ(packet->dts, expected.dts);
                EXPECT_EQ(static_cast<size_t>(packet->size), expected.size);
            }
        }
    }
}

} // namespace
