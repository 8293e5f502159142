#!/usr/bin/env bash
# Two real orvanta processes of one user and one data folder, where the two
# starts see different session buses: the first on a bus and the second on
# one it cannot reach, the first on one it cannot reach and the second on a
# bus, the two on two buses, and the second without a bus address at all.
# Whatever bus each sees, the second ends by itself with status 0 and one
# line on standard error that says in words why it could not ask for the
# panel, and never starts the application beside the first (the two would
# share the face file); the first runs on. A start without a bus address
# leaves no bus behind: libdbus would start one for it (dbus-launch
# --autolaunch, through the X display it sees, here a private Xvfb). The first writes
# its process ID into the lock file. A start with ORVANTA_CAMERA_REPLAY while
# a copy runs ends with status 2 and its one line. SIGTERM ends the running
# copy as its panel's quit does: status 0, the lock free, and the next start
# runs.
#
# Run inside run_with_session_buses.sh and run_with_keyring.sh (fresh XDG
# folders; see CMakeLists.txt), on Qt's offscreen platform:
#   app_one_copy_test.sh <orvanta> <replay clip>
set -uo pipefail
exe=$1
clip=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/app_test_helpers.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-one-copy.XXXXXX")
apps=()
buses=()
others=()
cleanup() {
  for pid in "${apps[@]}"; do stop "$pid"; done
  for pid in "${buses[@]}" "${others[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP
export XDG_STATE_HOME=$HOME/.local/state
log=$XDG_STATE_HOME/Orvanta/orvanta.log
lock=$XDG_DATA_HOME/Orvanta/org.orvanta.Orvanta.lock
[ -f "$clip" ] || { echo "the clip $clip is missing (scripts/setup.d fetches it)"; exit 1; }

bus_a=$DBUS_SESSION_BUS_ADDRESS
started=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
bus_b=$(sed -n 1p <<<"$started")
buses+=("$(sed -n 2p <<<"$started")")
no_bus="unix:path=$work/no-bus"

running_line="orvanta: Orvanta is already running; could not ask it to open its panel"
not_on_this_bus="it does not answer on this session bus (it may run in another session)"
unreachable="this start cannot reach its session bus (Failed to connect to socket $work/no-bus: No such file or directory)"
no_address="this start has no session bus to ask it through (DBUS_SESSION_BUS_ADDRESS is not set)"

starts() { lines_holding "$log" 'app started'; }

# start_first <bus>: starts a copy that sees <bus>; sets $first once it has started.
start_first() {
  local before
  before=$(starts)
  DBUS_SESSION_BUS_ADDRESS=$1 "$exe" >"$work/first.out" 2>&1 &
  first=$!
  apps+=("$first")
  wait_for 30 bash -c "[ \$(grep -c 'app started' '$log') -gt $before ]" \
    || { fail "the first start on $1 did not start"; cat "$work/first.out"; return 1; }
}

# second_start <name> <bus> <expected status> <expected line>: a start that
# must end by itself with that status and exactly that line on standard
# error, without starting the application. An empty <bus>: no bus address.
second_start() {
  local name=$1 bus=$2 expected=$3 line=$4 status=0 before with_bus
  before=$(starts)
  if [ -n "$bus" ]; then with_bus=(env "DBUS_SESSION_BUS_ADDRESS=$bus"); else with_bus=(env -u DBUS_SESSION_BUS_ADDRESS); fi
  "${with_bus[@]}" timeout 40 "$exe" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected (124: it did not end)"
  [ "$(cat "$work/$name.err")" = "$line" ] || { fail "$name: standard error is not the one line expected"; cat "$work/$name.err"; }
  [ "$(starts)" -eq "$before" ] || fail "$name: it started the application beside the first"
}

# one_copy <name> <first's bus> <second's bus> <expected line>
one_copy() {
  local name=$1
  start_first "$2" || return
  [ "$(cat "$lock" 2>/dev/null)" = "$first" ] || fail "$name: the lock file does not hold the first's process ID"
  second_start "$name" "$3" 0 "$4"
  running "$first" || fail "$name: the first start ended"
  stop "$first"
}

one_copy "bus then none" "$bus_a" "$no_bus" "$running_line: $unreachable"
one_copy "none then bus" "$no_bus" "$bus_a" "$running_line: $not_on_this_bus"
one_copy "two buses" "$bus_a" "$bus_b" "$running_line: $not_on_this_bus"

# No bus address: the start sees an X display, through which libdbus would
# start a bus of its own. Nothing that carries the display may stay.
Xvfb -displayfd 3 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
others+=("$!")
wait_for 20 test -s "$work/display" || fail "no address: Xvfb did not start"
display=:$(head -n1 "$work/display")
# left_behind: the dbus-launch and dbus-daemon processes started with this display.
left_behind() {
  local pid
  for pid in $(pgrep -x 'dbus-launch|dbus-daemon'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$display" && echo "$pid"
  done
}
DISPLAY=$display one_copy "no address" "$bus_a" "" "$running_line: $no_address"
stray=$(left_behind)
if [ -n "$stray" ]; then
  fail "no address: the start left a bus behind: $(ps -o pid=,args= -p "$(tr '\n' ',' <<<"$stray" | sed 's/,$//')")"
  others+=($stray)
fi
[ -e "$HOME/.dbus/session-bus" ] && fail "no address: a bus was started for the start ($HOME/.dbus/session-bus)"

# A camera replay is for a new start only.
if start_first "$bus_a"; then
  ORVANTA_CAMERA_REPLAY=$clip second_start replay "$bus_a" 2 \
    "orvanta: Orvanta is already running; ORVANTA_CAMERA_REPLAY applies only to a new start: quit the running Orvanta first (scripts/run does)"
  running "$first" || fail "replay: the first start ended"

  # SIGTERM: the same clean end as the panel's quit.
  kill -TERM "$first"
  status=0
  timeout 20 tail --pid="$first" -f /dev/null || fail "SIGTERM: the first did not end within 20 s"
  wait "$first" || status=$?
  [ "$status" -eq 0 ] || fail "SIGTERM: exit status $status, expected 0"
  [ -f "$lock" ] || fail "SIGTERM: no lock file at $lock"
  (exec 9<"$lock" && flock -n 9) || fail "SIGTERM: the lock is still held after the first ended"
  has_name session org.orvanta.Orvanta && fail "SIGTERM: the name outlived the first"
  if start_first "$no_bus"; then
    running "$first" || fail "SIGTERM: the next start did not stay"
    stop "$first"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "--- log"; cat "$log" 2>/dev/null
  exit 1
fi
echo "ok"
