#!/bin/sh
# "make run" without a display: a non-zero end, one line that says so, nothing built.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM make --no-print-directory -C "$1" run 2>&1)
rc=$?
printf '%s\n' "$out"
[ "$rc" -ne 0 ] || { echo "FAIL: make run ended with 0"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || { echo "FAIL: more than one line"; exit 1; }
printf '%s' "$out" | grep -q 'needs a display' || { echo "FAIL: no word of the display"; exit 1; }
