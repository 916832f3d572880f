// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/player/mpv_library.h"

#include "platform/player/mpv_handle.h"

#include <dlfcn.h>
#include <string>

namespace {

// The shared library of the client API major version the player was built against.
std::string sonameBuiltAgainst() {
    return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
}

// Through the process's global scope, as a linked library's functions would be: a
// library preloaded in front of libmpv (LD_PRELOAD) takes its place.
template <typename Function> void resolve(const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
    if (!function)
        throw MpvError("The player library " + sonameBuiltAgainst() + " has no " + name);
}

MpvLibrary load() {
    const std::string soname = sonameBuiltAgainst();
    // Never closed: mpv's threads and callbacks may run until the process ends.
    void* library = dlopen(soname.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        const char* reason = dlerror();
        throw MpvError("Couldn’t load the player library " + soname +
                       (reason ? std::string(": ") + reason : std::string()));
    }
    MpvLibrary api{};
    resolve("mpv_client_api_version", api.clientApiVersion);
    if ((api.clientApiVersion() >> 16) != (MPV_CLIENT_API_VERSION >> 16))
        throw MpvError("The player library " + soname + " speaks another version of its API");
    resolve("mpv_error_string", api.errorString);
    resolve("mpv_create", api.create);
    resolve("mpv_initialize", api.initialize);
    resolve("mpv_terminate_destroy", api.terminateDestroy);
    resolve("mpv_set_option_string", api.setOptionString);
    resolve("mpv_command", api.command);
    resolve("mpv_command_async", api.commandAsync);
    resolve("mpv_get_property", api.getProperty);
    resolve("mpv_set_property_async", api.setPropertyAsync);
    resolve("mpv_observe_property", api.observeProperty);
    resolve("mpv_wait_event", api.waitEvent);
    resolve("mpv_set_wakeup_callback", api.setWakeupCallback);
    resolve("mpv_render_context_create", api.renderContextCreate);
    resolve("mpv_render_context_free", api.renderContextFree);
    resolve("mpv_render_context_render", api.renderContextRender);
    resolve("mpv_render_context_update", api.renderContextUpdate);
    resolve("mpv_render_context_set_update_callback", api.renderContextSetUpdateCallback);
    return api;
}

} // namespace

const MpvLibrary& mpvLibrary() {
    // A failed load throws out of the initialiser, and the next caller tries again.
    static const MpvLibrary library = load();
    return library;
}
