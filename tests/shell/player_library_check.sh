#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 PlonTools
# SPDX-License-Identifier: GPL-3.0-or-later
# The preview's player library and the media libraries come with the first clip, not with
# the start: while only the welcome window is up, neither libmpv nor FFmpeg nor zimg is
# mapped; a clip opened in the running app loads them.
# The clip is made with its fixture recipe. Runs the real app on an X server and a session bus of its own (a later launch hands its
# files to the instance on the bus).
set -euo pipefail
if [ -z "${PLAYER_CHECK_INSIDE:-}" ]; then
  export PLAYER_CHECK_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
app=$1 recipe=$2
work=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work QT_QPA_PLATFORM=xcb
fail() { echo "player library check: $*" >&2; exit 1; }
loaded() { grep -q 'libmpv\.so' "/proc/$pid/maps"; }
media_loaded() { grep -qE '/lib(avformat|avcodec|avutil|swscale|swresample|zimg)\.so' "/proc/$pid/maps"; }
within() { # seconds, condition...
  local tries=$(($1 * 10)); shift
  for ((i = 0; i < tries; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}
welcome_shown() { xwininfo -root -tree | grep -qF '"PlonTrim"'; }

bash "$recipe" "$work/clip.mp4"
"$app" >"$work/log" 2>&1 &
pid=$!
within 60 welcome_shown || fail "no welcome window"
sleep 1 # launching finishes once the event loop runs
loaded && fail "libmpv loaded before the workspace was shown"
if media_loaded; then
  grep -E '/lib(avformat|avcodec|avutil|swscale|swresample|zimg)\.so' "/proc/$pid/maps" >&2
  fail "media libraries mapped before a clip was opened"
fi
"$app" "$work/clip.mp4" || fail "the later launch failed"
within 60 loaded || fail "libmpv not loaded once a clip was opened"
within 60 media_loaded || fail "the media libraries not loaded once a clip was opened"
echo "player library check passed"
