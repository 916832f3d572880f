// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Arbitrary bytes, named as an MPEG-4 file, through the whole inspection. Any failure
// must be an ordinary error with a message; a crash, a hang or a leak is a finding.

#include "driver/input_file.h"
#include "engine/trim_engine.h"
#include "platform/base/process_settings.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

// The settings every program of ours makes at start-up.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    applyProcessSettings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = writeFuzzInput("inspect-fuzz", data, size);
    try {
        TrimClip clip = TrimEngine::inspect(path);
        // What inspection promises about every clip it returns.
        if (clip.keyframes.empty() || !(clip.first < clip.last) ||
            clip.keyframes.front() != clip.first || clip.keyframes.back() != clip.last)
            std::terminate();
        for (size_t i = 1; i < clip.keyframes.size(); ++i)
            if (clip.keyframes[i] < clip.keyframes[i - 1])
                std::terminate();
    } catch (const std::exception&) {
        // Refused with a message: the expected outcome for most inputs.
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
