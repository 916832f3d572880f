#pragma once

// What callers of the media layer see of the libraries' failures and limits, without
// their headers.

#include <cstddef>
#include <stdexcept>
#include <string>

// A failure reported by FFmpeg, with its own message ("Invalid data found when processing
// input"), and the file or step it concerns.
class MediaError : public std::runtime_error {
public:
    MediaError(const std::string& context, int code);
    explicit MediaError(const std::string& message);
    int code() const { return m_code; }

private:
    int m_code = 0;
};

// FFmpeg's text for an error code.
std::string avErrorText(int code);
// Throws MediaError for a negative FFmpeg status; returns the status otherwise.
int checkAv(int status, const std::string& context);

// The most the media libraries may take in one allocation, for the whole process (the
// player shares the libraries): just under 256 MiB, so that a table grown to that power
// of two is refused too. It is set before main runs. No real file needs more: the sample
// tables of a 2-hour 4K file are a few MB, a decoded 8K picture about 50 MB; only crafted
// headers ask for hundreds of MB at once, and they now get ENOMEM instead.
inline constexpr size_t maxMediaAllocation = (size_t{256} << 20) - 1;
