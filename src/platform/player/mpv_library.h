// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

// libmpv, loaded on first use rather than linked: it brings about a hundred shared
// libraries of its own, which a start that never shows the preview need not load. Every
// mpv call of the player goes through here.
struct MpvLibrary {
    decltype(&::mpv_client_api_version) clientApiVersion;
    decltype(&::mpv_error_string) errorString;
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminateDestroy;
    decltype(&::mpv_set_option_string) setOptionString;
    decltype(&::mpv_command) command;
    decltype(&::mpv_command_async) commandAsync;
    decltype(&::mpv_get_property) getProperty;
    decltype(&::mpv_set_property_async) setPropertyAsync;
    decltype(&::mpv_observe_property) observeProperty;
    decltype(&::mpv_wait_event) waitEvent;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&::mpv_render_context_create) renderContextCreate;
    decltype(&::mpv_render_context_free) renderContextFree;
    decltype(&::mpv_render_context_render) renderContextRender;
    decltype(&::mpv_render_context_update) renderContextUpdate;
    decltype(&::mpv_render_context_set_update_callback) renderContextSetUpdateCallback;
};

// The library, loaded once by the first caller on any thread; throws MpvError when it is
// missing, lacks a function or speaks another major version of the client API.
const MpvLibrary& mpvLibrary();
