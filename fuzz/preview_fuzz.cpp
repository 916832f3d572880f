// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Arbitrary bytes, named as an MPEG-4 file, through what the timeline reads of a clip: when
// inspection accepts the file, pictures of its first keyframes and its sound's envelope.
// Any failure must be an ordinary error with a message; a crash, a hang or a leak is a
// finding.

#include "driver/input_file.h"
#include "engine/trim_engine.h"
#include "platform/base/process_settings.h"
#include "platform/media/preview/audio_envelope_reader.h"
#include "platform/media/preview/keyframe_thumbnail_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    applyProcessSettings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = writeFuzzInput("preview-fuzz", data, size);
    try {
        const TrimClip clip = TrimEngine::inspect(path);
        try {
            KeyframeThumbnailReader reader(path, 24);
            const size_t pictures = std::min<size_t>(clip.keyframes.size() - 1, 3);
            for (size_t i = 0; i < pictures; ++i) {
                const Thumbnail picture = reader.read(clip.keyframes[i]);
                if (picture.rgba.size() !=
                    static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4)
                    std::terminate();
            }
        } catch (const std::exception&) {
        }
        // A crafted span could ask for hours of sound: a minute is plenty to exercise it.
        const double span = std::min(clip.last.seconds() - clip.first.seconds(), 60.0);
        const auto envelope = readAudioEnvelope({path, clip.first.seconds(), span, 64, 2}, {}, {});
        if (envelope)
            for (size_t c = 0; c < envelope->columns(); ++c)
                if (envelope->known(c) && !(envelope->low[c] <= envelope->high[c]))
                    std::terminate();
    } catch (const std::exception&) {
        // Refused with a message: the expected outcome for most inputs.
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
