// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Every mpv option, property, command and value the player uses, in one place.
namespace mpv {

namespace option {
inline constexpr const char* config = "config";
inline constexpr const char* loadScripts = "load-scripts";
inline constexpr const char* inputDefaultBindings = "input-default-bindings";
inline constexpr const char* inputVoKeyboard = "input-vo-keyboard";
inline constexpr const char* inputCursor = "input-cursor";
inline constexpr const char* osc = "osc";
inline constexpr const char* osdLevel = "osd-level";
inline constexpr const char* terminal = "terminal";
inline constexpr const char* ytdl = "ytdl";
inline constexpr const char* vo = "vo";
inline constexpr const char* hwdec = "hwdec";
inline constexpr const char* gpuHwdecInterop = "gpu-hwdec-interop";
inline constexpr const char* idle = "idle";
inline constexpr const char* keepOpen = "keep-open";
inline constexpr const char* ao = "ao";
inline constexpr const char* audioFallbackToNull = "audio-fallback-to-null";
inline constexpr const char* hrSeek = "hr-seek";
inline constexpr const char* videoLatencyHacks = "video-latency-hacks";
inline constexpr const char* rebaseStartTime = "rebase-start-time";
inline constexpr const char* pause = "pause";
inline constexpr const char* subAuto = "sub-auto";
inline constexpr const char* audioFileAuto = "audio-file-auto";
} // namespace option

namespace property {
inline constexpr const char* timePos = "time-pos";
inline constexpr const char* pause = "pause";
inline constexpr const char* eofReached = "eof-reached";
inline constexpr const char* containerFps = "container-fps";
inline constexpr const char* currentAo = "current-ao";
inline constexpr const char* idleActive = "idle-active";
// The hardware decoder in use, "no" for software decoding; empty until video decodes.
inline constexpr const char* hwdecCurrent = "hwdec-current";
} // namespace property

namespace command {
inline constexpr const char* loadfile = "loadfile";
inline constexpr const char* stop = "stop";
inline constexpr const char* seek = "seek";
inline constexpr const char* frameStep = "frame-step";
inline constexpr const char* frameBackStep = "frame-back-step";
} // namespace command

namespace value {
inline constexpr const char* yes = "yes";
inline constexpr const char* no = "no";
inline constexpr const char* libmpv = "libmpv";
inline constexpr const char* replace = "replace";
// Zero tolerance: the frame at exactly that time, not the nearest keyframe.
inline constexpr const char* absoluteExact = "absolute+exact";
inline constexpr const char* keepOpenYes = "yes";
// The desktop's sound servers, then ALSA; never an output that forks helpers or starts
// daemons (SDL reaches for D-Bus, JACK can start its server).
inline constexpr const char* audioOutputs = "pipewire,pulse,alsa";
} // namespace value

// Pixel layouts of the software renderer.
namespace softwareFormat {
inline constexpr const char* bgr0 = "bgr0";
inline constexpr const char* zeroRgb = "0rgb";
} // namespace softwareFormat

} // namespace mpv
