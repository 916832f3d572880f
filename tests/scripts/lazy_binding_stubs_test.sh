#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 PlonTools
# SPDX-License-Identifier: GPL-3.0-or-later
# The writer of lazily bound stubs on small static libraries that call into a real shared
# library: exactly the library's functions they call get stubs (and nothing the library
# does not export), and a library variable they read, or no call at all, fails the build
# with a sentence that says why.
# Usage: lazy_binding_stubs_test.sh CMAKE CXX NM LIBRARY_FILE SONAME
set -uo pipefail
cmake=$1 cxx=$2 nm=$3 library=$4 soname=$5
script=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/cmake/lazy_binding_stubs.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "lazy_binding_stubs_test: $*" >&2
  failures=$((failures + 1))
}

# name | what the archive's one file does | stubs written, or the failure's words
cases=(
  'calls|extern "C" { int av_log2(unsigned); char* av_strdup(const char*); } int use(const char* t) { return av_log2(4) + (av_strdup(t) != t) + (int)__builtin_strlen(t); }|av_log2 av_strdup'
  'variable|extern "C" const int av_md5_size; int use() { return av_md5_size; }|!reads variables of the libraries (av_md5_size)'
  'nothing|int use(int a) { return a + 1; }|!no function of'
)
for row in "${cases[@]}"; do
  IFS='|' read -r name source expected <<<"$row"
  mkdir "$work/$name"
  echo "$source" >"$work/$name/use.cpp"
  "$cxx" -c -fPIE -o "$work/$name/use.o" "$work/$name/use.cpp" || { fail "$name: no object"; continue; }
  ar rcs "$work/$name/libuse.a" "$work/$name/use.o"
  said=$("$cmake" -DPREFIX=probe -DOUTPUT="$work/$name/probe" -DNM="$nm" \
    "-DFILES=$library" "-DSONAMES=$soname" "-DARCHIVES=$work/$name/libuse.a" -P "$script" 2>&1)
  status=$?
  if [[ $expected == !* ]]; then
    words=${expected#!}
    [ $status -ne 0 ] || fail "$name: written, though it should fail"
    [[ $(echo "$said" | tr -s ' \n' ' ') == *"$words"* ]] || fail "$name: says '$said', not '$words'"
  else
    [ $status -eq 0 ] || { fail "$name: failed: $said"; continue; }
    stubs=$(grep -oE '^[a-z_0-9]+:$' "$work/$name/probe.S" | grep -v '^probe_' | tr -d ':' | tr '\n' ' ')
    [ "${stubs% }" = "$expected" ] || fail "$name: stubs for '${stubs% }', not '$expected'"
    grep -q "\"$soname\"" "$work/$name/probe.cpp" || fail "$name: the table does not name $soname"
  fi
done

[ "$failures" -eq 0 ] && echo "lazy binding stubs check passed"
exit $((failures > 0))
