#include "platform/player/mpv_handle.h"

#include <clocale>
#include <mpv/client.h>

MpvError::MpvError(const std::string& what, int code)
    : std::runtime_error(what + ": " + mpv_error_string(code)), m_code(code) {}

void MpvHandleDeleter::operator()(mpv_handle* handle) const {
    mpv_terminate_destroy(handle);
}

MpvHandle createMpvHandle() {
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    MpvHandle handle(mpv_create());
    if (!handle)
        throw MpvError("Couldn’t create the player", MPV_ERROR_NOMEM);
    const char* options[][2] = {
        {"config", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"terminal", "no"},
        {"vo", "libmpv"},
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"audio-fallback-to-null", "yes"},
    };
    for (const auto& [name, value] : options)
        mpv_set_option_string(handle.get(), name, value);
    if (int status = mpv_initialize(handle.get()); status < 0)
        throw MpvError("Couldn’t start the player", status);
    return handle;
}
