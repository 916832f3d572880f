// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/keyframe_scan.h"

#include "platform/base/cancellation.h"
#include "platform/media/input/clean_start_check.h"
#include "platform/media/input/keyframe_index.h"
#include "platform/media/input/sample_reader.h"

#include <algorithm>
#include <optional>

namespace {

// The rules a key sample must pass to be listed; the same for both ways of reading.
class KeyframeList {
public:
    KeyframeList(CMTimeRange range, std::vector<uint8_t> firstConfiguration)
        : m_range(range), m_firstConfiguration(std::move(firstConfiguration)) {}

    void add(const StoredSample& sample) {
        const std::vector<uint8_t>& configuration = sample.newConfiguration;
        if (!configuration.empty() && configuration != m_firstConfiguration &&
            std::find(m_configurations.begin(), m_configurations.end(), configuration) ==
                m_configurations.end())
            m_configurations.push_back(configuration);
        // Lead-in samples before the edit list's start are decoded but never shown.
        if (sample.discard)
            return;
        const CMTime& time = sample.presentationTime;
        if (!time.isNumeric() || time < m_range.start || !(time < m_range.end()))
            return;
        m_frames.push_back(time);
        if (!sample.key || (!m_keys.empty() && m_keys.back().time == time))
            return;
        m_keys.push_back({time, sample.position, sample.size});
    }

    // Leaves out the key samples after the first at which `startsClean` says a copy cannot
    // start. The first stays whatever it is: nothing before it starts any cleaner.
    template <typename Check> void keepCleanStarts(Check startsClean) {
        if (m_keys.size() > 1)
            m_keys.erase(std::remove_if(m_keys.begin() + 1, m_keys.end(),
                                        [&](const KeySample& key) { return !startsClean(key); }),
                         m_keys.end());
    }

    // Samples come in storage (decode) order, which need not be presentation order.
    KeyframeScan sorted(bool usedIndex) && {
        for (const KeySample& key : m_keys)
            m_times.push_back(key.time);
        std::stable_sort(m_times.begin(), m_times.end());
        std::sort(m_frames.begin(), m_frames.end());
        // A time stored twice (a damaged file) is still one place to cut.
        m_frames.erase(std::unique(m_frames.begin(), m_frames.end()), m_frames.end());
        return {std::move(m_times), std::move(m_frames), usedIndex, std::move(m_configurations)};
    }

    struct KeySample {
        CMTime time;
        int64_t position; // in the file; -1 when unknown
        int64_t size;
    };

private:
    CMTimeRange m_range;
    std::vector<KeySample> m_keys;
    std::vector<uint8_t> m_firstConfiguration;
    std::vector<std::vector<uint8_t>> m_configurations;
    std::vector<CMTime> m_times;
    std::vector<CMTime> m_frames;
};

// Sync samples where an encoder's gradual refresh only begins are no keyframes: a copy
// cut there would show damage.
void keepCleanStarts(KeyframeList& list, const std::filesystem::path& url, const AssetTrack& track,
                     const std::stop_token& stop) {
    CleanStartCheck check(url, track);
    list.keepCleanStarts([&](const KeyframeList::KeySample& key) {
        throwIfCancelled(stop);
        return check.startsClean(key.position, key.size);
    });
}

} // namespace

KeyframeScan scanKeyframes(Asset asset, const AssetTrack& track, KeyframeRead how,
                           const std::stop_token& stop) {
    KeyframeList list(track.timeRange,
                      track.formatDescriptions.empty()
                          ? std::vector<uint8_t>()
                          : track.formatDescriptions.front().content().configuration);
    std::optional<Asset> current(std::move(asset));
    if (how == KeyframeRead::Indexed && indexCoversTrack(*current, track)) {
        // Cut short: the full read would only come to the same failure, later.
        if (indexReachesPastEnd(*current, track))
            throw incompleteFileError();
        auto samples = readIndexedSamples(*current, track, [&] { throwIfCancelled(stop); });
        if (samples) {
            for (const StoredSample& sample : *samples)
                list.add(sample);
            keepCleanStarts(list, current->url(), track, stop);
            return std::move(list).sorted(true);
        }
        // The index path may have left the demuxer anywhere: start again from the file,
        // closing the first demuxer before the second is opened.
        const std::filesystem::path url = current->url();
        current.reset();
        current.emplace(Asset::open(url));
    }
    SampleReader reader(*current, track);
    for (;;) {
        throwIfCancelled(stop);
        std::optional<StoredSample> sample = reader.next();
        if (!sample)
            break;
        list.add(*sample);
    }
    keepCleanStarts(list, current->url(), track, stop);
    return std::move(list).sorted(false);
}
