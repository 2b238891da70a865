#!/usr/bin/env bash
# ctest case: runs kel_screenshots in a throw-away home and output folder. The runner itself
# checks each picture (size, not one flat colour) and fails when any shot fails.
set -euo pipefail
runner="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime" "$work/out"
chmod 700 "$work/runtime"
touch "$work/home/.kel-screenshot-home"
# A hung shut-down is ended with an abort on the hung thread: the sanitizer prints where it hung.
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" KEL_UPDATE_FEED_BASE="http://127.0.0.1:9" \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:handle_abort=1" \
  "$runner" "$work/out" | tee "$work/written.txt"
count="$(find "$work/out" -name '*.png' | wc -l)"
listed="$(wc -l < "$work/written.txt")"
if [ "$count" -eq 0 ] || [ "$count" -ne "$listed" ]; then
  echo "expected every shot as a PNG: $count files, $listed checked" >&2
  exit 1
fi
