#!/usr/bin/env bash
# scripts/run's step that makes room for the version it has just built
# (scripts/lib/quit_running.sh), run as scripts/run runs it (set -euo
# pipefail) against real orvanta processes on Qt's offscreen platform, as the
# user they run for (run as root, the suite runs it as a throw-away user;
# Orvanta's /proc files are then root's, as for any user): with nothing
# running it says nothing; a running Orvanta is asked to quit, ends with
# status 0, and the lock is free before the step returns; an Orvanta of
# another data folder that owns the name on the session bus (as one from
# before the lock file does) is asked too; a lock held by a program that is
# not Orvanta is left alone and the step fails with one line that names the
# holder and says what to do; a copy still starting is given more than the
# usual 10 seconds; an Orvanta that does not end in time (stopped) makes it
# fail with one line.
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

# ended_well <name> <pid>: the process ends within 30 s with status 0.
ended_well() {
  local status=0
  wait_for 30 gone "$2" || { fail "$1: Orvanta still runs 30 seconds after the step returned"; return 1; }
  wait "$2" || status=$?
  [ "$status" -eq 0 ] || fail "$1: Orvanta ended with status $status, expected 0"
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
  ended_well running "$app"
  quit_step again
  expect_step again 0 "" ""
fi

# ---- an Orvanta that has only the name on the bus -----------------------------
if start_orvanta XDG_DATA_HOME="$work/other-data"; then
  quit_step name-only
  expect_step name-only 0 "run: asking the running Orvanta (process $app) to quit
run: it has quit" ""
  ended_well name-only "$app"
fi

# ---- the lock held by something else -------------------------------------------
# hold_lock <name> <program...>: a program that takes the lock and keeps it; sets $stranger.
# The holders wait for the lock (flock without -n): the look below takes it
# for a moment each time it finds it free.
hold_lock() {
  local name=$1
  shift
  "$@" &
  stranger=$!
  apps+=("$stranger")
  wait_for 10 bash -c "! (exec 9<'$lock' && flock -n 9)" || fail "$name: the lock was never taken"
}
# refused <name> <expected line>: the step fails with that line and leaves the holder running.
refused() {
  quit_step "$1"
  expect_step "$1" 1 "" "$2"
  running "$stranger" || fail "$1: the program that held the lock was ended"
  stop "$stranger"
}
advice="so nothing is installed or started; end that program (or find out what it is) and run scripts/run again"
# A program that names itself in the file, as Orvanta does.
hold_lock stranger bash -c 'exec 9<>"$1" && flock 9 && echo $$ >"$1" && exec sleep 60' holder "$lock"
refused stranger "run: $lock is held by process $stranger (sleep), which is not Orvanta, $advice"
# One that leaves the file empty: the kernel's list of locks names it.
hold_lock unnamed /usr/bin/python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "w"); fcntl.flock(f, fcntl.LOCK_EX); time.sleep(60)' "$lock"
refused unnamed "run: $lock is held by process $stranger (python3), which is not Orvanta, $advice"
# One whose lock was taken by a program that has ended, on the descriptor it kept.
hold_lock hidden bash -c ': >"$1"; exec 9<>"$1" && flock 9 && exec sleep 60' holder "$lock"
refused hidden "run: $lock is held by a process it does not name, so nothing is installed or started; end the program that holds it (lslocks shows which) and run scripts/run again"

# ---- a copy still starting ---------------------------------------------------------
# Stopped in its first seconds and let go on after 12: the step waits for it
# beyond the usual 10 seconds. (A start that took so long that the copy is no
# longer young when asked cannot show this.)
if start_orvanta; then
  kill -STOP "$app"
  age=$(( $(cut -d. -f1 /proc/uptime) - $(sed 's/.*) //' "/proc/$app/stat" | cut -d' ' -f20) / $(getconf CLK_TCK) ))
  if [ "$age" -le 15 ]; then
    quit_step starting &
    step=$!
    sleep 12
    [ ! -e "$work/starting.status" ] || fail "starting: the step gave up on a copy $age seconds old within 12 seconds"
    kill -CONT "$app"
    wait "$step"
    expect_step starting 0 "run: asking the running Orvanta (process $app) to quit
run: it has quit" ""
  else
    echo "starting: not checked, the copy was $age seconds old when it had started"
    kill -CONT "$app"
  fi
  ended_well starting "$app"
fi

# ---- an Orvanta that does not end in time ----------------------------------------
if start_orvanta; then
  kill -STOP "$app"
  quit_step stopped ORVANTA_QUIT_SECONDS=2
  expect_step stopped 1 "run: asking the running Orvanta (process $app) to quit" \
    "run: the running Orvanta (process $app) has not quit within 2 seconds; quit it from its panel (\"오르반 종료\") and run scripts/run again"
  kill -CONT "$app"
  ended_well stopped "$app"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- orvanta"; cat "$work/orvanta.out" 2>/dev/null
  exit 1
fi
echo "ok"
