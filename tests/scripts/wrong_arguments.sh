#!/usr/bin/env bash
# tests/scripts/wrong_arguments.sh <source folder> [zqbench]: every wrong command line of ./run,
# scripts/demo and zqbench gets a usage line and a status other than 0, before anything is built,
# installed or created. The scripts run from a copy of the source tree's top (the scripts and the
# names of the fuzz targets, nothing to build), so whatever they would leave behind shows there.
set -euo pipefail
src=$(cd "${1:?usage: wrong_arguments.sh <source folder> [zqbench]}" && pwd)
bench=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
top=$work/top
mkdir -p "$top/tests/fuzz/corpus" "$work/tmp"
cp -r "$src/run" "$src/scripts" "$top/"
for dir in "$src"/tests/fuzz/corpus/*/; do mkdir "$top/tests/fuzz/corpus/$(basename "$dir")"; done
(cd "$top" && find . | sort) >"$work/before"

failed=0
# <what> <command...>: run from the copy's top, with a temp folder of its own.
expect_usage() {
  local what=$1
  shift
  local status=0 wrong=0
  rm -rf "$work/tmp" && mkdir "$work/tmp"
  (cd "$top" && TMPDIR=$work/tmp "$@") >"$work/out" 2>&1 </dev/null || status=$?
  if [ "$status" -eq 0 ]; then
    echo "FAILED: $what: status 0"
    wrong=1
  fi
  if ! grep -q '^usage: ' "$work/out"; then
    echo "FAILED: $what: no usage line"
    wrong=1
  fi
  if [ -n "$(ls -A "$work/tmp")" ] || ! (cd "$top" && find . | sort) | cmp -s - "$work/before"; then
    echo "FAILED: $what: left something behind"
    wrong=1
  fi
  if [ "$wrong" -ne 0 ]; then
    sed 's/^/    /' "$work/out"
    failed=1
  fi
}

expect_usage "./run fuzz -5" ./run fuzz -5
expect_usage "./run fuzz 0" ./run fuzz 0
expect_usage "./run fuzz 3 nosuch" ./run fuzz 3 nosuch
expect_usage "./run fuzz 3 cmdline nosuch" ./run fuzz 3 cmdline nosuch
expect_usage "./run demo extra" ./run demo extra
expect_usage "scripts/demo" scripts/demo
expect_usage "scripts/demo build extra" scripts/demo build extra
expect_usage "scripts/fuzz x" scripts/fuzz x
if [ -n "$bench" ]; then
  # A suite is named so that a zqbench that took the count would soon be done.
  expect_usage "zqbench --runs 0" "$bench" --runs 0 handover
  expect_usage "zqbench --runs -3" "$bench" --runs -3 handover
  expect_usage "zqbench --runs x" "$bench" --runs x handover
  expect_usage "zqbench --runs 2x" "$bench" --runs 2x handover
  expect_usage "zqbench --runs" "$bench" handover --runs
  expect_usage "zqbench nosuch" "$bench" nosuch
fi
[ "$failed" -eq 0 ] && echo "every wrong command line got its usage line"
exit "$failed"
