#!/usr/bin/env bash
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
echo "install check passed"
