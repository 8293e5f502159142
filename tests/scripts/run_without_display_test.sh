#!/usr/bin/env bash
# Without a graphical session scripts/run says so in one sentence and exits
# non-zero at once, before it installs or builds anything.
#
#   run_without_display_test.sh <source tree>
set -uo pipefail
source_tree=$1
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$source_tree/scripts/run" 2>&1) || status=$?
echo "$out"
[ "$status" -ne 0 ] || { echo "FAIL: scripts/run exited 0"; exit 1; }
[ "$status" -ne 124 ] || { echo "FAIL: scripts/run did not end"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || { echo "FAIL: expected one line"; exit 1; }
grep -q "graphical desktop session" <<<"$out" || { echo "FAIL: the line does not say what is missing"; exit 1; }
echo "ok"
