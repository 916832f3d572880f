#include "platform/media/media_error.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {

// Before main, so that no library call of any thread comes first. Every program links
// this file, since every failure of the media layer is a MediaError.
[[maybe_unused]] const bool allocationsBounded = [] {
    av_max_alloc(maxMediaAllocation);
    return true;
}();

} // namespace

std::string avErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

MediaError::MediaError(const std::string& context, int code)
    : std::runtime_error(context.empty() ? avErrorText(code) : context + ": " + avErrorText(code)),
      m_code(code) {}

MediaError::MediaError(const std::string& message) : std::runtime_error(message) {}

int checkAv(int status, const std::string& context) {
    if (status < 0)
        throw MediaError(context, status);
    return status;
}
