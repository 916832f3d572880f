#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 PlonTools
# SPDX-License-Identifier: GPL-3.0-or-later
# The layer check on a copy of src/: it passes on the tree as it stands, and each planted
# include against one of its rules fails it, with the line that names the planted file.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir "$copy/scripts"
cp "$root/scripts/check-layers" "$copy/scripts/"
cp -r "$root/src" "$copy/src"
check="$copy/scripts/check-layers"

failures=0
fail() {
  echo "check_layers_test: $*" >&2
  failures=$((failures + 1))
}

"$check" >/dev/null || fail "the unchanged tree does not pass: $("$check")"

# file under src/ | line planted at its end | what the check must say about it
cases=(
  'model/trim_clip.cpp|#include "engine/trim_engine.h"|src/model/trim_clip.cpp:*: model includes engine/trim_engine.h from engine'
  'platform/base/file_identity.cpp|#include "platform/media/types/cm_time.h"|src/platform/base/file_identity.cpp:*: platform/base includes'
  'platform/media/types/cm_time.cpp|#include "platform/media/av/media_error.h"|src/platform/media/types/cm_time.cpp:*: room types includes platform/media/av/media_error.h from room av'
  'platform/media/input/asset.cpp|#include "platform/media/export/movie_writer.h"|src/platform/media/input/asset.cpp:*: room input includes'
  'platform/media/export/passthrough/passthrough_export.cpp|#include "platform/media/export/reencode/reencode_export.h"|src/platform/media/export/passthrough/passthrough_export.cpp:*: room export/passthrough includes'
  'platform/media/export/reencode/reencode_export.cpp|#include "platform/media/bitstream/h264_syntax.h"|src/platform/media/export/reencode/reencode_export.cpp:*: room export/reencode includes platform/media/bitstream/h264_syntax.h from room bitstream'
  'platform/media/bitstream/h264_syntax.cpp|#include "platform/media/types/cm_time.h"|src/platform/media/bitstream/h264_syntax.cpp:*: room bitstream includes'
  'platform/media/preview/thumbnail_slots.cpp|#include "platform/media/export/movie_writer.h"|src/platform/media/preview/thumbnail_slots.cpp:*: room preview includes platform/media/export/movie_writer.h from room export'
  'engine/inspect.cpp|#include "platform/media/bitstream/h264_range_start.h"|src/engine/inspect.cpp:*: engine includes platform/media/bitstream/h264_range_start.h, but bitstream'
  'engine/inspect.cpp|#include <QString>|src/engine/inspect.cpp:*: engine is free of Qt'
  'platform/base/file_identity.cpp|#include <QtCore/QFile>|src/platform/base/file_identity.cpp:*: platform/base is free of Qt'
  'platform/media/input/asset.cpp|#include <qglobal.h>|src/platform/media/input/asset.cpp:*: platform/media is free of Qt'
  'model/trim_clip.cpp|#include <libavformat/avformat.h>|src/model/trim_clip.cpp:*: model leaves the media libraries to the platform'
  'platform/base/file_identity.cpp|#include <libavutil/rational.h>|src/platform/base/file_identity.cpp:*: platform/base leaves the media libraries'
  'platform/media/bitstream/rbsp_bits.cpp|#include <libavcodec/avcodec.h>|src/platform/media/bitstream/rbsp_bits.cpp:*: platform/media/bitstream leaves the media libraries'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file planted expected <<<"$entry"
  target="$copy/src/$file"
  [ -f "$target" ] || {
    fail "no $file to plant in"
    continue
  }
  cp "$target" "$target.orig"
  echo "$planted" >>"$target"
  output=$("$check")
  status=$?
  mv "$target.orig" "$target"
  if ((status == 0)); then
    fail "passes with $planted in $file"
  elif ! sed 's/:[0-9]*:/:*:/' <<<"$output" | grep -qF -- "$expected"; then
    fail "with $planted in $file it says: $output"
  fi
done

# A unit outside every room, and a folder the check does not know, are both named.
for stray in platform/media/stray.h platform/media/unplanned/stray.h; do
  mkdir -p "$(dirname "$copy/src/$stray")"
  echo '#pragma once' >"$copy/src/$stray"
  output=$("$check") && fail "passes with $stray"
  grep -qF "src/$stray: in no room of platform/media" <<<"$output" || fail "for $stray it says: $output"
  rm "$copy/src/$stray"
done

((failures == 0)) || exit 1
echo "The layer check fails on each planted include."
