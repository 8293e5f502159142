#!/usr/bin/env bash
# The real orvanta executable with ORVANTA_CAMERA_REPLAY (Xvfb, private
# buses, a real keyring): with kphotoalbum's webcam clip it opens the clip as
# its camera at start and logs its size and rate, and runs on; with a missing
# file, a folder, a file that is no video, or a pattern of numbered images
# whose first image is a FIFO, it ends at once with status 2 and one line on
# standard error that names the file and the reason, and starts nothing (no
# log line, no bus name). The FIFO is refused the same way while a copy runs.
#
#   app_camera_replay_test.sh <orvanta> <clip>
set -uo pipefail
exe=$1
clip=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/app_test_helpers.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-replay.XXXXXX")
app=""
cleanup() {
  [ -n "$app" ] && stop "$app"
  rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=$ORVANTA_TEST_DISPLAY QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
export XDG_STATE_HOME=$HOME/.local/state
log=$XDG_STATE_HOME/Orvanta/orvanta.log
[ -f "$clip" ] || { echo "the clip $clip is missing (scripts/setup.d fetches it)"; exit 1; }

# refused_at_once <name> <path> <reason>: a start with that replay ends at
# once with status 2 and its one line, printing nothing else.
refused_at_once() {
  local status=0
  ORVANTA_CAMERA_REPLAY=$2 timeout 30 "$exe" >"$work/$1.out" 2>"$work/$1.err" || status=$?
  [ "$status" -eq 2 ] || fail "$1: exit status $status, expected 2"
  [ "$(cat "$work/$1.err")" = "orvanta: ORVANTA_CAMERA_REPLAY: $2: $3" ] \
    || { fail "$1: standard error is not the one line expected"; cat "$work/$1.err"; }
  [ ! -s "$work/$1.out" ] || { fail "$1: it printed"; cat "$work/$1.out"; }
}

# refused <name> <path> <reason>: refused at once, and nothing was started.
refused() {
  refused_at_once "$@"
  [ ! -e "$log" ] || fail "$1: it wrote the log"
  has_name session org.orvanta.Orvanta && fail "$1: it claimed the bus name"
}

mkdir "$work/folder" "$work/frames"
printf 'not a video\n' >"$work/notes.avi"
# Numbered images whose first is a FIFO, which nothing ever writes.
mkfifo "$work/frames/000.png"
refused missing "$work/absent.avi" "No such file or directory"
refused folder "$work/folder" "not a regular file"
refused text "$work/notes.avi" "not a video that can be read"
refused fifo_image "$work/frames/%03d.png" "$work/frames/000.png: not a regular file"

ORVANTA_CAMERA_REPLAY=$clip "$exe" >"$work/clip.out" 2>&1 &
app=$!
expected="camera replay: source=$clip size=160x120 fps=15"
wait_for 30 grep -qF -- "$expected" "$log" || { fail "no line \"$expected\" in the log"; cat "$work/clip.out"; }
sleep 1
running "$app" || { fail "the start with the clip did not stay"; cat "$work/clip.out"; }
refused_at_once fifo_image_beside_a_copy "$work/frames/%03d.png" "$work/frames/000.png: not a regular file"
running "$app" || fail "the copy running ended when a start beside it was refused"
stop "$app"
app=""

if [ "$failures" -ne 0 ]; then
  echo "--- log"; cat "$log" 2>/dev/null
  exit 1
fi
echo "ok"
