#!/usr/bin/env bash
# SIGTERM and SIGINT end the real orvanta executable as its panel's quit item
# does, idle and with its panel open: under Xvfb, on private session and
# system buses with a mocked logind and a mocked tray, a real keyring daemon
# and fresh XDG folders. Each start ends with status 0 within a few seconds,
# the data folder's lock free, and the face file and the settings as they
# were. (A scan, the typing of the password, an enrollment and the start
# itself are signalled in real_lock_screen, which has a confirmed session.)
#
# Run inside run_with_xvfb.sh, run_with_session_buses.sh and
# run_with_keyring.sh (see CMakeLists.txt):
#   app_signals_test.sh <orvanta>
set -uo pipefail
exe=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-signals.XXXXXX")
mocks=()
app=""
. "$here/app_test_helpers.sh"
trap stop_app_and_mocks EXIT

export DISPLAY=$ORVANTA_TEST_DISPLAY QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
export XDG_STATE_HOME=$HOME/.local/state

start_desktop_mocks || exit 1

log=$XDG_STATE_HOME/Orvanta/orvanta.log
lock=$XDG_DATA_HOME/Orvanta/org.orvanta.Orvanta.lock
settings=$XDG_CONFIG_HOME/orvanta/defaults.json
# A face file standing in for the user's enrolled faces: never read without a
# confirmed session, and never to be written by a quit.
face_file=$XDG_DATA_HOME/Orvanta/face-identities.enc
mkdir -p -m 700 "$XDG_DATA_HOME/Orvanta"
head -c 4096 /dev/urandom >"$face_file"
data_sums() { for f in "$face_file" "$settings"; do sha256sum "$f" 2>/dev/null || echo "no $f"; done; }
now_ms() { date +%s%3N; }

# signalled <signal> <phase> <n>: a start put in the phase, then the signal.
signalled() {
  local signal=$1 phase=$2 n=$3 before item status=0 sums sent t
  before=$(registered_items | wc -l)
  # SIGINT as a terminal leaves it (a background job of a script starts with it ignored).
  env --default-signal=INT "$exe" >"$work/out.$n" 2>&1 &
  app=$!
  if ! wait_for 30 items_more_than "$before"; then
    fail "$phase: the tray icon never registered"
    cat "$work/out.$n"
    stop "$app"
    app=""
    return
  fi
  if [ "$phase" = "panel open" ]; then
    item=$(registered_items | tail -n1)
    call session --dest "$item" --object-path /StatusNotifierItem \
      --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null || fail "$phase: Activate failed"
    wait_for 20 panel_window || fail "$phase: no panel after a click on the icon"
  fi
  sums=$(data_sums)
  sent=$(now_ms)
  kill -s "$signal" "$app"
  if ! wait_for 10 ended "$app"; then
    fail "$phase: SIG$signal left orvanta running for 10 s"
    stop "$app"
    app=""
    return
  fi
  wait "$app" || status=$?
  t=$(($(now_ms) - sent))
  app=""
  [ "$status" -eq 0 ] || { fail "$phase: SIG$signal: exit status $status, expected 0"; cat "$work/out.$n"; }
  (exec 9<"$lock" && flock -n 9) || fail "$phase: SIG$signal: the lock is still held"
  [ "$(data_sums)" = "$sums" ] || fail "$phase: SIG$signal: the face file or the settings changed"
  echo "$phase: SIG$signal -> status $status in $t ms"
}

n=0
for signal in TERM INT; do
  for phase in idle "panel open"; do
    n=$((n + 1))
    signalled "$signal" "$phase" "$n"
  done
done
[ "$(lines_holding "$log" 'app started')" -eq "$n" ] || fail "expected $n starts in the log"

if [ "$failures" -ne 0 ]; then
  echo "--- log"; cat "$log" 2>/dev/null
  exit 1
fi
echo "ok"
