// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/media_error.h"

#include "platform/media/av/media_libraries.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace {

// Before main, so that no library call of any thread comes first. Every program links
// this file, since every failure of the media layer is a MediaError; a program that loads
// the libraries on first use sets them up once loaded instead.
[[maybe_unused]] const bool configuredWhereLinked = [] {
    if (!mediaLibrariesLoadedLazily())
        configureMediaLibraries();
    return true;
}();

} // namespace

std::string avErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string mediaErrorText(int code) {
    switch (code) {
    case AVERROR_INVALIDDATA:
        return "The file is damaged or isn’t a video that can be read.";
    case AVERROR_EOF:
        return "The file ends sooner than it should: it may be incomplete.";
    case AVERROR(ENOENT):
        return "The file isn’t there: it may have been moved, renamed or deleted.";
    case AVERROR(EACCES):
    case AVERROR(EPERM):
        return "You don’t have permission to open or change this file.";
    case AVERROR(ENOSPC):
        return "There isn’t enough space left on the disk.";
    case AVERROR(EROFS):
        return "The disk is read-only: nothing can be written to it.";
    case AVERROR(ENOMEM):
        return "There isn’t enough memory to go on.";
    default:
        return avErrorText(code);
    }
}

MediaError::MediaError(int code) : std::runtime_error(mediaErrorText(code)), m_code(code) {}

MediaError::MediaError(const std::string& context, int code)
    : std::runtime_error(context.empty() ? mediaErrorText(code)
                                         : context + ": " + mediaErrorText(code)),
      m_code(code) {}

MediaError::MediaError(const std::string& message) : std::runtime_error(message) {}

MediaError MediaError::inFile(const std::string& fileName) const {
    MediaError named(fileName + ": " + what());
    named.m_code = m_code;
    return named;
}

int checkAv(int status, const std::string& context) {
    if (status < 0)
        throw MediaError(context, status);
    return status;
}
