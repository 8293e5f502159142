#!/usr/bin/env bash
# scripts/run's step that makes room for the version it has just built
# (scripts/lib/quit_running.sh), run as scripts/run runs it (set -euo
# pipefail) against real orvanta processes on Qt's offscreen platform: with
# nothing running it says nothing; a running Orvanta is asked to quit, ends
# with status 0, and the lock is free before the step returns; an Orvanta of
# another data folder that owns the name on the session bus (as one from
# before the lock file does) is asked too; a lock held by a program that is
# not Orvanta is left alone and the step fails with one line; an Orvanta that
# does not end in time (stopped) makes it fail with one line.
#
# Run inside run_with_session_buses.sh and run_with_keyring.sh (fresh XDG
# folders; see CMakeLists.txt):
#   run_quits_running_copy_test.sh <source tree> <orvanta>
set -uo pipefail
source_tree=$1
exe=$2
. "$source_tree/tests/app/app_test_helpers.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-run-quit.XXXXXX")
apps=()
cleanup() {
  for pid in "${apps[@]}"; do
    kill -CONT "$pid" 2>/dev/null
    stop "$pid"
  done
  rm -rf "$work"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP
export XDG_STATE_HOME=$HOME/.local/state
lock=$XDG_DATA_HOME/Orvanta/org.orvanta.Orvanta.lock

# quit_step <name> [VAR=value...]: the step in a shell of its own, as scripts/run
# sources it; its status, standard output and standard error go to $work/<name>.*
quit_step() {
  local name=$1
  shift
  env "$@" bash -c 'set -euo pipefail; source "$1/scripts/lib/quit_running.sh"; quit_running_orvanta' \
    step "$source_tree" >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
}
expect_step() {  # expect_step <name> <status> <standard output> <standard error>
  [ "$(cat "$work/$1.status")" = "$2" ] || fail "$1: status $(cat "$work/$1.status"), expected $2"
  [ "$(cat "$work/$1.out")" = "$3" ] || { fail "$1: standard output is not as expected"; cat "$work/$1.out"; }
  [ "$(cat "$work/$1.err")" = "$4" ] || { fail "$1: standard error is not as expected"; cat "$work/$1.err"; }
}
lock_free() { [ -f "$lock" ] && (exec 9<"$lock" && flock -n 9); }
# gone <pid>: the process has ended (this script has not reaped it yet).
gone() {
  local state
  state=$(sed -n 's/.*) \(.\).*/\1/p' "/proc/$1/stat" 2>/dev/null)
  [ -z "$state" ] || [ "$state" = Z ]
}

# start_orvanta [VAR=value...]: a real Orvanta; sets $app once it holds its lock or its name.
start_orvanta() {
  env "$@" "$exe" >>"$work/orvanta.out" 2>&1 &
  app=$!
  apps+=("$app")
  wait_for 30 bash -c "has() { gdbus call --session --timeout 2 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetConnectionUnixProcessID org.orvanta.Orvanta 2>/dev/null | grep -q \"uint32 $app\"; }; has" \
    || { fail "Orvanta did not start"; cat "$work/orvanta.out"; return 1; }
}

# ---- nothing runs -------------------------------------------------------------
quit_step nothing
expect_step nothing 0 "" ""

# ---- a running Orvanta --------------------------------------------------------
if start_orvanta; then
  [ "$(cat "$lock")" = "$app" ] || fail "running: the lock file does not name the running Orvanta"
  quit_step running
  expect_step running 0 "run: asking the running Orvanta (process $app) to quit
run: it has quit" ""
  lock_free || fail "running: the lock is still held after the step returned"
  gone "$app" || fail "running: Orvanta still runs after the step returned"
  status=0
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || fail "running: Orvanta ended with status $status, expected 0"
  quit_step again
  expect_step again 0 "" ""
fi

# ---- an Orvanta that has only the name on the bus -----------------------------
if start_orvanta XDG_DATA_HOME="$work/other-data"; then
  quit_step name-only
  expect_step name-only 0 "run: asking the running Orvanta (process $app) to quit
run: it has quit" ""
  status=0
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || fail "name-only: Orvanta ended with status $status, expected 0"
fi

# ---- the lock held by something else -------------------------------------------
bash -c 'exec 9<>"$1" && flock -n 9 && exec sleep 60' holder "$lock" &
stranger=$!
apps+=("$stranger")
wait_for 10 bash -c "! (exec 9<'$lock' && flock -n 9)" || fail "stranger: the lock was never taken"
echo "$stranger" >"$lock"
quit_step stranger
expect_step stranger 1 "" "run: $lock is held by process $stranger, which is not your Orvanta; not starting"
running "$stranger" || fail "stranger: the program that held the lock was ended"
stop "$stranger"

# ---- an Orvanta that does not end in time ----------------------------------------
if start_orvanta; then
  kill -STOP "$app"
  quit_step stopped ORVANTA_QUIT_SECONDS=2
  expect_step stopped 1 "run: asking the running Orvanta (process $app) to quit" \
    "run: the running Orvanta (process $app) has not quit within 2 seconds; quit it from its panel (\"오르반 종료\") and run scripts/run again"
  kill -CONT "$app"
  wait_for 20 gone "$app" || fail "stopped: the SIGTERM it got did not end it once it went on"
  status=0
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || fail "stopped: Orvanta ended with status $status, expected 0"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- orvanta"; cat "$work/orvanta.out" 2>/dev/null
  exit 1
fi
echo "ok"
