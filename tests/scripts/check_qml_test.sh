#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 PlonTools
# SPDX-License-Identifier: GPL-3.0-or-later
# The view check on a copy of src/: it passes on the views as they stand, and each planted
# fault fails it, with qmllint's line for the planted file.
# Usage: check_qml_test.sh QML_DIR
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
qml_dir=${1:?the build folder that holds the PlonTrim module}
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$root/src" "$copy/src"
check() { "$root/scripts/check-qml" "$qml_dir" "$copy/src"; }

failures=0
fail() {
  echo "check_qml_test: $*" >&2
  failures=$((failures + 1))
}

check >/dev/null || fail "the unchanged views do not pass: $(check)"

# file under src/ | text replaced | its replacement | what qmllint must say
cases=(
  'tool/TrimHandle.qml|tool.endSeconds : tool.startSeconds|tool.endSecond : tool.startSeconds|TrimHandle.qml:*Property "endSecond" not found'
  'tool/RangeBar.qml|    tool: bar.tool|    tool: bar.tool.player|RangeBar.qml:*Cannot assign binding of type'
  'workbench/PlonButton.qml|color: control.shadowColor|color: shadowColour|PlonButton.qml:*Unqualified access'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file before after expected <<<"$entry"
  target="$copy/src/$file"
  cp "$target" "$target.kept"
  python3 - "$target" "$before" "$after" <<'PY'
import sys
path, before, after = sys.argv[1:]
text = open(path).read()
assert before in text, before
open(path, "w").write(text.replace(before, after, 1))
PY
  said=$(check)
  status=$?
  # shellcheck disable=SC2053
  if [ $status -eq 0 ]; then
    fail "$file with '$after' passes"
  elif ! grep -q -- "$(printf '%s' "$expected" | sed 's/\*/.*/')" <<<"$said"; then
    fail "$file with '$after' fails without saying '$expected': $said"
  fi
  mv "$target.kept" "$target"
done
exit $((failures > 0))
