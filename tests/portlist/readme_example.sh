#!/usr/bin/env bash
# tests/portlist/readme_example.sh <source folder> <build folder>: builds the host programs of
# portlist/README.md from the README's own text, with the README's own command lines, in a folder
# laid out as the top of a fresh clone after its build, and runs them as a new user would (no
# LD_LIBRARY_PATH). Each must end with status 0 and print the library's version. The library looks
# at an empty device root, so no real adapter is opened.
set -euo pipefail
src=$(cd "${1:?usage: readme_example.sh <source folder> <build folder>}" && pwd)
build=$(cd "${2:?usage: readme_example.sh <source folder> <build folder>}" && pwd)
readme=$src/portlist/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
top=$work/top
mkdir -p "$top" "$work/root/sys/class/tty"
ln -s "$src/portlist" "$top/portlist"
ln -s "$build" "$top/build"

# Every ```c block goes to the file its first line names ("/* host.c: ..."); every line of a ```sh
# block is a command.
awk -v dir="$top" '
  /^```c$/ { code = 1; file = ""; next }
  /^```sh$/ { cmd = 1; next }
  /^```$/ { code = 0; cmd = 0; next }
  code && file == "" { split($0, w, /[ :]+/); file = dir "/" w[2] }
  code { print > file }
  cmd { print > (dir "/commands") }
' "$readme"
sources=$(cd "$top" && ls -- *.c 2>/dev/null | wc -l)
commands=$( [ -f "$top/commands" ] && wc -l <"$top/commands" || echo 0)
if [ "$sources" -lt 2 ] || [ "$commands" -lt 2 ]; then
  echo "FAILED: the README holds $sources C examples and $commands command lines, not 2 of each"
  exit 1
fi

failed=0
while IFS= read -r line; do
  echo "\$ $line"
  status=0
  (cd "$top" && env -u LD_LIBRARY_PATH ZQ_DEVICE_ROOT="$work/root" bash -c "$line") >"$work/out" 2>&1 ||
    status=$?
  cat "$work/out"
  if [ "$status" -ne 0 ]; then
    echo "FAILED: status $status"
    failed=1
  elif ! grep -qx 'TRELVOUSB v1.0.4' "$work/out"; then
    echo "FAILED: no version line"
    failed=1
  fi
done <"$top/commands"
exit "$failed"
