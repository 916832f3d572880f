// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/preview/audio_envelope_reader.h"

#include "platform/base/cancellation.h"
#include "platform/media/av/media_error.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

namespace {

// 20 s at 10 columns a second: column c covers [c / 10, (c + 1) / 10) s.
AudioEnvelopeRequest tonesRequest(int segments) {
    return {fixture("tones_steps.mp4"), 0, 20, 200, segments};
}

float peak(const AudioEnvelope& envelope, size_t column) {
    return std::max(std::abs(envelope.low[column]), std::abs(envelope.high[column]));
}

TEST(AudioEnvelopeReader, PeaksWhereTheTonesAreAndNothingInTheSilences) {
    const auto envelope = readAudioEnvelope(tonesRequest(4), {}, {});
    ASSERT_TRUE(envelope);
    ASSERT_EQ(envelope->columns(), 200u);
    EXPECT_TRUE(envelope->complete);
    struct Stretch {
        double from, to; // seconds, a column clear of each edge
        float amplitude;
    };
    for (const Stretch& s : {Stretch{0.1, 1.9, 0}, Stretch{2.1, 2.9, 0.5}, Stretch{3.1, 4.4, 0},
                             Stretch{4.6, 5.4, 0.25}, Stretch{5.6, 11.9, 0},
                             Stretch{12.1, 13.9, 0.8}, Stretch{14.1, 19.9, 0}}) {
        for (auto c = static_cast<size_t>(s.from * 10); c < static_cast<size_t>(s.to * 10); ++c) {
            SCOPED_TRACE(testing::Message() << "column " << c);
            ASSERT_TRUE(envelope->known(c));
            EXPECT_NEAR(peak(*envelope, c), s.amplitude, s.amplitude == 0 ? 0.01 : 0.06);
            // A tone swings both ways.
            if (s.amplitude > 0) {
                EXPECT_LT(envelope->low[c], -0.8f * s.amplitude);
            }
        }
    }
}

TEST(AudioEnvelopeReader, SegmentsReadInParallelAddUpToOneRead) {
    // The 0.25 tone crosses the segment boundary at 5 s; the packet of pre-roll makes the
    // first samples of each segment decode as in a read from the start.
    const auto whole = readAudioEnvelope(tonesRequest(1), {}, {});
    const auto split = readAudioEnvelope(tonesRequest(4), {}, {});
    ASSERT_TRUE(whole && split);
    for (size_t c = 0; c < whole->columns(); ++c) {
        SCOPED_TRACE(testing::Message() << "column " << c);
        EXPECT_NEAR(split->low[c], whole->low[c], 0.01);
        EXPECT_NEAR(split->high[c], whole->high[c], 0.01);
    }
}

TEST(AudioEnvelopeReader, ASpanOfTheFileMapsItsOwnColumns) {
    // [11, 15) s in 4 columns: silence, the 0.8 tone twice, silence.
    const auto envelope = readAudioEnvelope({fixture("tones_steps.mp4"), 11, 4, 4, 2}, {}, {});
    ASSERT_TRUE(envelope);
    ASSERT_EQ(envelope->columns(), 4u);
    EXPECT_NEAR(peak(*envelope, 0), 0, 0.05);
    EXPECT_NEAR(peak(*envelope, 1), 0.8, 0.06);
    EXPECT_NEAR(peak(*envelope, 2), 0.8, 0.06);
    EXPECT_NEAR(peak(*envelope, 3), 0, 0.05);
}

TEST(AudioEnvelopeReader, ReportsWhatItHasReadSoFar) {
    // Slowed to a fraction of a second, so reports come before the end.
    AudioEnvelopeCallbacks callbacks;
    callbacks.eachUnit = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    std::vector<AudioEnvelope> reports;
    callbacks.progress = [&](const AudioEnvelope& envelope) { reports.push_back(envelope); };
    const auto envelope = readAudioEnvelope(tonesRequest(4), callbacks, {});
    ASSERT_TRUE(envelope);
    ASSERT_GE(reports.size(), 2u);
    const AudioEnvelope& partial = reports.front();
    EXPECT_FALSE(partial.complete);
    size_t known = 0;
    for (size_t c = 0; c < partial.columns(); ++c)
        known += partial.known(c) ? 1 : 0;
    EXPECT_GT(known, 0u);
    EXPECT_LT(known, partial.columns());
    EXPECT_TRUE(reports.back().complete);
    EXPECT_EQ(reports.back().high, envelope->high);
}

TEST(AudioEnvelopeReader, StopsWhenAsked) {
    std::atomic<int> units = 0;
    std::stop_source stop;
    AudioEnvelopeCallbacks callbacks;
    callbacks.eachUnit = [&] {
        if (++units == 50)
            stop.request_stop();
    };
    EXPECT_THROW(readAudioEnvelope(tonesRequest(4), callbacks, stop.get_token()),
                 CancellationError);
    EXPECT_LT(units.load(), 200); // a few more than asked, one per segment at most
}

TEST(AudioEnvelopeReader, AFailureInEachUnitEndsTheRead) {
    AudioEnvelopeCallbacks callbacks{[] { throw std::runtime_error("stop here"); }, {}};
    EXPECT_THROW(readAudioEnvelope(tonesRequest(4), callbacks, {}), std::runtime_error);
}

TEST(AudioEnvelopeReader, AClipWithoutSoundHasNoEnvelopeAndAGoneFileFails) {
    EXPECT_FALSE(readAudioEnvelope({fixture("no_audio.mp4"), 0, 9, 100, 4}, {}, {}));
    const auto folder = scratchDirectory("AudioEnvelopeReader.Gone");
    EXPECT_THROW(readAudioEnvelope({folder / "vanished.mp4", 0, 9, 100, 4}, {}, {}), MediaError);
}

} // namespace
