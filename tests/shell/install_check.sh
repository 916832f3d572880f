#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 PlonTools
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks that the desktop finds the app
# there: the program, its launcher entry opening videos with it, and its icon.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" > /dev/null

fail() { echo "install check: $*" >&2; exit 1; }
entry="$prefix/share/applications/org.plontools.PlonTrim.desktop"
[ -x "$prefix/bin/plontrim" ] || fail "no program in bin"
[ -f "$entry" ] || fail "no launcher entry"
icon="$prefix/share/icons/hicolor/scalable/apps/org.plontools.PlonTrim.svg"
[ -f "$icon" ] || fail "no icon in the hicolor theme"
grep -q '<svg' "$icon" || fail "the icon is not an SVG picture"
for line in 'Type=Application' 'Name=PlonTrim' 'Exec=plontrim %F' 'Icon=org.plontools.PlonTrim' \
            'MimeType=video/mp4;video/quicktime;video/x-m4v;'; do
  grep -qxF "$line" "$entry" || fail "the entry lacks '$line'"
done
# The desktop starts the app through the bus: the entry says so, and the bus finds the
# program by the absolute path it was configured to install to.
for line in 'DBusActivatable=true' 'StartupWMClass=PlonTrim'; do
  grep -qxF "$line" "$entry" || fail "the entry lacks '$line'"
done
grep -q '^Keywords=.*trim;.*join;' "$entry" || fail "the entry has no search keywords"
service="$prefix/share/dbus-1/services/org.plontools.PlonTrim.service"
[ -f "$service" ] || fail "no bus service file"
grep -qxF 'Name=org.plontools.PlonTrim' "$service" || fail "the service names another bus name"
grep -qx 'Exec=/.*/bin/plontrim --started-by-bus' "$service" ||
  fail "the service does not start the program by its absolute path: $(grep Exec "$service")"
# The validator prints nothing for a well-formed desktop entry.
complaints=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $complaints"
[ -z "$complaints" ] || fail "desktop-file-validate: $complaints"
# The software-centre metadata validates strictly; the one note allowed is the id's capitals,
# which it shares with the bus name.
metainfo="$prefix/share/metainfo/org.plontools.PlonTrim.metainfo.xml"
[ -f "$metainfo" ] || fail "no metainfo"
notes=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1) ||
  fail "appstreamcli: $notes"
unexpected=$(grep -E '^[EWIP]:' <<<"$notes" | grep -v 'cid-contains-uppercase-letter' || true)
[ -z "$unexpected" ] || fail "appstreamcli: $unexpected"
# Each program has a manual page that man reads without a warning and whose name line
# the index (mandb, whatis) can take.
for page in plontrim plontrim-cli; do
  file="$prefix/share/man/man1/$page.1.gz"
  [ -f "$file" ] || fail "no manual page for $page"
  lexgrog "$file" | grep -qF "\"$page - " || fail "the index cannot read $page's name line"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $page: $warnings"
done
echo "install check passed"
