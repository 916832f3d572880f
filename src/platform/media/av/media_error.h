// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// A failure reported by FFmpeg or by the system under it, as a person can act on it: the
// step or file it concerns, if the caller names one (a file by its name, never its path),
// then a sentence for the common codes ("The file is damaged or isn’t a video that can be
// read.") or else the library's own words. A caller that shows the file's name beside the
// error itself names no file here, so the name is read once.
class MediaError : public std::runtime_error {
public:
    // The sentence for the code alone: the caller shows which file it concerns.
    explicit MediaError(int code);
    MediaError(const std::string& context, int code);
    explicit MediaError(const std::string& message);
    int code() const { return m_code; }
    // The same failure with the file's name before it, for a caller that works on several
    // files and would otherwise leave the reader guessing which one failed.
    MediaError inFile(const std::string& fileName) const;

private:
    int m_code = 0;
};

// The context of failures in writing an export's output: its staged name would tell a
// person nothing.
inline const std::string outputFileContext = "Couldn’t write the new video";

// The sentence for an FFmpeg error code (an AVERROR value): one of ours for invalid data,
// the end of the file, a missing file, a permission refused, a full or read-only disk and
// memory running out, the library's own text for any other.
std::string mediaErrorText(int code);

// FFmpeg's own text for an error code.
std::string avErrorText(int code);

// Throws MediaError for a negative FFmpeg status; returns the status otherwise.
int checkAv(int status, const std::string& context);

// The most the media libraries may take in one allocation, for the whole process (the
// player shares the libraries): just under 256 MiB, so that a table grown to that power
// of two is refused too. It is set before main runs. No real file needs more: the sample
// tables of a 2-hour 4K file are a few MB, a decoded 8K picture about 50 MB; only crafted
// headers ask for hundreds of MB at once, and they now get ENOMEM instead.
inline constexpr size_t maxMediaAllocation = (size_t{256} << 20) - 1;
