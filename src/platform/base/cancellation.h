// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <stdexcept>
#include <stop_token>

// The one error a cancelled long operation throws, from the media layer up; callers tell
// it apart from every other failure and close silently.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

// Checked once per unit of work (sample buffer, chunk, clip, file, attempt).
inline void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested())
        throw CancellationError();
}
