#!/usr/bin/env bash
# Two real orvanta processes in one session. With a session bus (a mocked
# tray and logind, a real keyring, Xvfb): the second start finds the first
# by its name on the bus, asks it for its panel and ends with status 0 and
# one line on standard error; the tray keeps one icon, the first shows its
# panel, and no no-tray window comes (there is a tray host). Without a
# session bus: the first holds the lock file in its data folder, the second
# ends with status 0 and its line, the first runs on and, having no tray
# host, shows its no-tray window after a few seconds (saved as a screenshot);
# once the first has ended, a new start runs. (app_one_copy_test.sh: starts
# that see different buses.)
#
# Run inside run_with_xvfb.sh, run_with_session_buses.sh and
# run_with_keyring.sh (see CMakeLists.txt):
#   app_second_start_test.sh <orvanta> <no-tray screenshot.png>
set -uo pipefail
exe=$1
screenshot=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/app_test_helpers.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-second.XXXXXX")
mocks=()
apps=()
cleanup() {
  for pid in "${apps[@]}" "${mocks[@]}"; do stop "$pid"; done
  rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=$ORVANTA_TEST_DISPLAY QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
export XDG_STATE_HOME=$HOME/.local/state
log=$XDG_STATE_HOME/Orvanta/orvanta.log
handed_over="orvanta: Orvanta is already running; asked it to open its panel"
handed_over_without_bus="orvanta: Orvanta is already running; could not ask it to open its panel: this start cannot reach its session bus (Failed to connect to socket $work/no-bus: No such file or directory)"

# second_start <name> <expected line>: a second start, which must end by itself
# with status 0 and exactly that line on standard error.
second_start() {
  local status=0
  timeout 40 "$exe" >"$work/$1.out" 2>"$work/$1.err" || status=$?
  [ "$status" -eq 0 ] || fail "$1: exit status $status (124: it did not end)"
  [ "$(cat "$work/$1.err")" = "$2" ] || { fail "$1: standard error is not the one line expected"; cat "$work/$1.err"; }
  [ ! -s "$work/$1.out" ] || { fail "$1: it wrote to standard output (it logged)"; cat "$work/$1.out"; }
}

# ---- with a session bus ------------------------------------------------------
start_desktop_mocks || exit 1

"$exe" >"$work/first.out" 2>&1 &
first=$!
apps+=("$first")
wait_for 30 items_more_than 0 || { fail "the first start's icon never registered"; cat "$work/first.out"; exit 1; }
wait_for 20 has_name session org.orvanta.Orvanta || fail "the first start does not own org.orvanta.Orvanta"
[ "$(name_owner_pid org.orvanta.Orvanta)" = "$first" ] || fail "org.orvanta.Orvanta is not the first start's"
visible_window "$first" 340 >/dev/null && fail "the panel is open before anyone asked"

second_start second "$handed_over"
running "$first" || fail "the first start ended"
wait_for 20 visible_window "$first" 340 || fail "the first start did not open its panel when asked"
[ "$(registered_items | wc -l)" -eq 1 ] || fail "more than one tray icon registered: $(registered_items | tr '\n' ' ')"
[ "$(lines_holding "$log" 'app started')" -eq 1 ] || fail "the second start got as far as starting the application"

# A tray host is there: no no-tray window, however long it runs.
sleep 6
[ "$(lines_holding "$log" 'tray: no tray host')" -eq 0 ] || fail "a tray host was there, yet the no-tray notice came"
visible_window "$first" 460 >/dev/null && fail "a no-tray window opened although there is a tray"
stop "$first"
wait_for 10 bash -c "! gdbus call --session --timeout 2 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.orvanta.Orvanta | grep -q true" \
  || fail "the name outlived the first start"

# ---- without a session bus: the lock file ------------------------------------
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
lock=$XDG_DATA_HOME/Orvanta/org.orvanta.Orvanta.lock
started_before=$(lines_holding "$log" 'app started')

"$exe" >"$work/lock-first.out" 2>&1 &
first=$!
apps+=("$first")
wait_for 30 bash -c "[ \$(grep -c 'app started' '$log') -gt $started_before ]" \
  || { fail "the first start without a bus did not start"; cat "$work/lock-first.out"; }
[ -f "$lock" ] && [ ! -L "$lock" ] || fail "no lock file at $lock"

second_start lock-second "$handed_over_without_bus"
running "$first" || fail "the first start without a bus ended"
[ "$(lines_holding "$log" 'app started')" -eq $((started_before + 1)) ] || fail "the second start without a bus started"

# No tray host here: the no-tray window comes once, a few seconds after start.
if wait_for 20 visible_window "$first" 460; then
  mkdir -p "$(dirname "$screenshot")"
  sleep 0.5
  timeout 30 import -window root "$screenshot" || fail "no screenshot of the no-tray window"
  [ "$(lines_holding "$log" 'tray: no tray host found')" -eq 1 ] || fail "expected one no-tray log line"
else
  fail "no no-tray window without a tray host"
fi

stop "$first"
"$exe" >"$work/lock-third.out" 2>"$work/lock-third.err" &
third=$!
apps+=("$third")
wait_for 30 bash -c "[ \$(grep -c 'app started' '$log') -gt $((started_before + 1)) ]" \
  || fail "a start after the first ended did not run"
running "$third" || { fail "the start after the first ended did not stay"; cat "$work/lock-third.err"; }
stop "$third"

if [ "$failures" -ne 0 ]; then
  echo "--- log"; cat "$log" 2>/dev/null
  echo "--- first"; cat "$work/first.out" 2>/dev/null
  exit 1
fi
echo "ok"
