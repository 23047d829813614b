#!/usr/bin/env bash
# tests/portlist/header_languages.sh <header folder>: TRELVOUSB.h compiles cleanly as C99, C11 and
# C++11 (-Wall -Wextra -pedantic -Werror) with gcc and, where it is installed, clang; and in each
# language its compile-time check refuses a record that is not 625 bytes.
set -euo pipefail
inc=${1:?usage: header_languages.sh <header folder>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include "TRELVOUSB.h"\nTComPortInfo rec;\n' >"$work/host.c"
cp "$work/host.c" "$work/host.cpp"

failed=0
check() { # <compiler> <source> <standard>
  local flags=(-std="$3" -Wall -Wextra -pedantic -Werror -I "$inc" -c "$2" -o "$work/out.o")
  if ! "$1" "${flags[@]}" 2>"$work/log"; then
    echo "FAILED: $1 -std=$3 does not compile the header cleanly:"
    cat "$work/log"
    failed=1
  fi
  # Two port-name fields instead of one: the record grows by 32 bytes.
  if "$1" "${flags[@]}" '-DPortName=PortName[2]' 2>/dev/null; then
    echo "FAILED: $1 -std=$3 takes a record of 657 bytes"
    failed=1
  fi
}
cc_list=(gcc)
cxx_list=(g++)
if command -v clang >/dev/null; then cc_list+=(clang); fi
if command -v clang++ >/dev/null; then cxx_list+=(clang++); fi
for cc in "${cc_list[@]}"; do
  check "$cc" "$work/host.c" c99
  check "$cc" "$work/host.c" c11
done
for cxx in "${cxx_list[@]}"; do
  check "$cxx" "$work/host.cpp" c++11
  check "$cxx" "$work/host.cpp" c++20
done
[ "$failed" -eq 0 ] && echo "the header is clean in every language and checks its record"
exit "$failed"
