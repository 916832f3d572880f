// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/player/mpv_handle.h"

#include "platform/player/mpv_library.h"
#include "platform/player/mpv_names.h"

#include <mpv/client.h>
#include <mpv/render.h>

MpvError::MpvError(const std::string& what, int code)
    : std::runtime_error(what + ": " + mpvLibrary().errorString(code)), m_code(code) {}

MpvError::MpvError(const std::string& what) : std::runtime_error(what), m_code(MPV_ERROR_GENERIC) {}

void MpvHandleDeleter::operator()(mpv_handle* handle) const {
    mpvLibrary().terminateDestroy(handle);
}

void MpvRenderContextDeleter::operator()(mpv_render_context* context) const {
    mpvLibrary().renderContextFree(context);
}

MpvHandle createMpvHandle(const MpvOptions& settings) {
    // Numbers are formatted the C way by then (applyProcessSettings), or this fails.
    MpvHandle handle(mpvLibrary().create());
    if (!handle)
        throw MpvError("Couldn’t create the player", MPV_ERROR_NOMEM);
    using namespace mpv;
    const std::pair<const char*, const char*> options[] = {
        {option::config, value::no},
        {option::loadScripts, value::no},
        {option::inputDefaultBindings, value::no},
        {option::inputVoKeyboard, value::no},
        {option::inputCursor, value::no},
        {option::osc, value::no},
        {option::osdLevel, "0"},
        {option::terminal, value::no},
        {option::ytdl, value::no},
        {option::subAuto, value::no},
        {option::audioFileAuto, value::no},
        {option::vo, value::libmpv},
        {option::hwdec, settings.hwdec.c_str()},
        {option::idle, value::yes},
        {option::keepOpen, value::keepOpenYes},
        // With none of these outputs the picture plays in time, silently.
        {option::ao, value::audioOutputs},
        {option::audioFallbackToNull, value::yes},
        {option::hrSeek, value::yes},
        // mpv otherwise decodes a frame ahead before it shows the one a seek lands on;
        // scrubbing then waits for that extra frame each time the pointer stops.
        {option::videoLatencyHacks, value::yes},
        {option::rebaseStartTime, value::no},
        {option::pause, value::yes},
    };
    for (const auto& [name, value] : options)
        if (int status = mpvLibrary().setOptionString(handle.get(), name, value); status < 0)
            throw MpvError(std::string("Couldn’t set the player option ") + name, status);
    // Without hardware decoding there is nothing to hand frames over with; probing for it
    // only costs start-up time.
    if (settings.hwdec == value::no)
        mpvLibrary().setOptionString(handle.get(), option::gpuHwdecInterop, value::no);
    if (int status = mpvLibrary().initialize(handle.get()); status < 0)
        throw MpvError("Couldn’t start the player", status);
    return handle;
}
