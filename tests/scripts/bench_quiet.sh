#!/usr/bin/env bash
# tests/scripts/bench_quiet.sh <zqbench>: a short run of the views suite (which shows windows on
# the offscreen platform, without XDG_RUNTIME_DIR) prints its table and none of Qt's notes on what
# the platform lacks.
set -euo pipefail
bench=${1:?usage: bench_quiet.sh <zqbench>}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen "$bench" --runs 1 views >"$out" 2>&1 || status=$?
failed=0
if [ "$status" -ne 0 ]; then echo "FAILED: status $status"; failed=1; fi
if ! grep -q '^| hex view fill' "$out"; then echo "FAILED: no table"; failed=1; fi
if grep -E 'propagateSizeHints|XDG_RUNTIME_DIR' "$out"; then echo "FAILED: Qt's platform notes"; failed=1; fi
[ "$failed" -eq 0 ] || cat "$out"
exit "$failed"
