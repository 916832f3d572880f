// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/media_log.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// The fuzz input as a file named as an MPEG-4 one, since inspection opens files, not bytes:
// one per process and target, in memory where /dev/shm can be written. The library's log is
// silenced the first time, so that runs print only findings.
inline std::filesystem::path writeFuzzInput(const char* target, const uint8_t* data, size_t size) {
    static const std::filesystem::path path = [target] {
        silenceMediaLibraryLog();
        std::filesystem::path folder = "/dev/shm";
        if (access(folder.c_str(), W_OK) != 0)
            folder = std::filesystem::temp_directory_path();
        return folder /
               ("plontrim-" + std::string(target) + "-" + std::to_string(getpid()) + ".mp4");
    }();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}
