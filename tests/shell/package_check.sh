#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 PlonTools
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package the way a packager would: lintian reports no error and no
# warning, and the programs unpacked into a throwaway root run from there: plontrim-cli
# answers --version and the app puts up its welcome window, on an X server and a session
# bus of this check's own. The package depends on the package of each library the app
# loads at run time, which no link of the app names.
# Usage: package_check.sh PACKAGE_BUILD_DIR [LOADED_LIBRARY_FILE...]
set -euo pipefail
build_dir=$1
shift
fail() { echo "package check: $*" >&2; exit 1; }
package=$(ls "$build_dir"/plontrim_*.deb 2>/dev/null | head -n 1)
[ -n "$package" ] || fail "no package in $build_dir (scripts/make-package makes it)"

# Informational tags are shown, not failed on; the closing lines list them.
lintian --info --display-info --fail-on error,warning "$package" ||
  fail "lintian reports errors or warnings"

depends=$(dpkg-deb -f "$package" Depends)
for library in "$@"; do
  owner=$(dpkg -S "$library" | head -n 1 | cut -d: -f1)
  [[ ", $depends," == *", $owner"[\ ,]* ]] ||
    fail "the package does not depend on $owner, whose $(basename "$library") the app loads"
done

work=$(mktemp -d)
app=
bus=
stop() {
  [ -z "$app" ] || { kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true; }
  [ -z "$bus" ] || { kill "$bus" 2>/dev/null; wait "$bus" 2>/dev/null || true; }
  rm -rf "$work"
}
trap stop EXIT
dpkg -x "$package" "$work/root"
root=$work/root

version=$("$root/usr/bin/plontrim-cli" --version)
[ "$version" = "plontrim-cli 1.1" ] || fail "plontrim-cli --version says '$version'"
version=$("$root/usr/bin/plontrim" --version)
[ "$version" = "PlonTrim 1.1" ] || fail "plontrim --version says '$version'"
grep -qx "Exec=/usr/bin/plontrim --started-by-bus" \
  "$root/usr/share/dbus-1/services/org.plontools.PlonTrim.service" ||
  fail "the bus service does not name /usr/bin/plontrim"

# A bus of its own, offering nothing to activate, so that no instance elsewhere takes the
# launch over.
cat >"$work/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/session.conf" --nofork --print-address=1 >"$work/address" 2>/dev/null &
bus=$!
until [ -s "$work/address" ]; do sleep 0.05; done
mkdir -m 700 "$work/home" "$work/runtime"
# The installed app, started from the throwaway root on the display this check runs on.
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/address") HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" QT_QPA_PLATFORM=xcb \
  "$root/usr/bin/plontrim" >"$work/app.log" 2>&1 &
app=$!
for _ in $(seq 1 600); do
  kill -0 "$app" 2>/dev/null || { cat "$work/app.log" >&2; fail "the installed app ended"; }
  if xwininfo -root -children | grep -q '"PlonTrim": .* 770x418'; then
    # The window is drawn a moment after it is mapped.
    [ -z "${PLONTRIM_SCREENSHOTS:-}" ] ||
      { sleep 3; import -window root "$PLONTRIM_SCREENSHOTS/package_installed_app.png"; }
    echo "package check passed: $(basename "$package")"
    exit 0
  fi
  sleep 0.1
done
fail "the installed app showed no welcome window"
