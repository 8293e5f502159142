#!/usr/bin/env bash
# Runs a test program with two private X servers: ORVANTA_TEST_DISPLAY offers
# the XTEST extension, ORVANTA_TEST_DISPLAY_NO_XTEST does not. Their screens
# are 320 × 240 unless ORVANTA_XVFB_SCREEN says otherwise (e.g. 1280x800x24).
#
#   run_with_xvfb.sh <program> [arguments...]
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-xvfb.XXXXXX")
servers=()
cleanup() {
  for pid in "${servers[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# start_server <name> <variable> [Xvfb arguments...]: starts Xvfb and stores
# the display it took in <variable>.
start_server() {
  local name=$1 variable=$2
  shift 2
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${ORVANTA_XVFB_SCREEN:-320x240x24}" "$@" 3>"$work/$name.display" 2>"$work/$name.log" &
  servers+=("$!")
  for _ in $(seq 200); do
    if [ -s "$work/$name.display" ]; then
      printf -v "$variable" ':%s' "$(head -n1 "$work/$name.display")"
      return 0
    fi
    sleep 0.05
  done
  echo "run_with_xvfb: Xvfb ($name) did not start" >&2
  cat "$work/$name.log" >&2
  return 1
}

start_server with-xtest ORVANTA_TEST_DISPLAY
start_server without-xtest ORVANTA_TEST_DISPLAY_NO_XTEST -extension XTEST
export ORVANTA_TEST_DISPLAY ORVANTA_TEST_DISPLAY_NO_XTEST

"$@"
