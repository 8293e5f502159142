#!/usr/bin/env bash
# run_as_test_user.sh, from a checkout in a folder only root may enter: as
# root the command runs as a throw-away user of its own (not root, HOME and
# TMPDIR in a work folder of its own, no session bus of root's, the rest of
# the environment kept), reading copies of the program (with its resources
# beside it), of named files and of the checkout's tests/ and scripts/, its
# output comes back to the named file and its status is the wrapper's; the
# user, everything it started (also a process that left the process group)
# and the work folder are gone after a normal end, a failure and a SIGTERM,
# and a user left by a wrapper that was killed outright goes at the next run.
# Run by another user, the wrapper runs the command as it is.
#
#   run_as_test_user_test.sh <path of run_as_test_user.sh>
set -uo pipefail
wrapper=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the wrapper makes users only when run as root"
  exit 77
fi
work=$(mktemp -d /tmp/orvanta-test-user-test.XXXXXX)
chmod 755 "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
wrappers=()
cleanup() {
  local pid
  for pid in "${wrappers[@]}"; do kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A checkout that only root may enter, with the wrapper, a program, a
# resource, a clip and the command the user's side runs.
private="$work/private"
checkout="$private/checkout"
mkdir -p "$checkout/tests/support" "$checkout/tests/probe" "$checkout/scripts" "$checkout/resources" "$checkout/build"
chmod 700 "$private"
cp "$wrapper" "$checkout/tests/support/run_as_test_user.sh"
echo "resource" >"$checkout/resources/notices.txt"
echo "script" >"$checkout/scripts/run"
printf '#!/bin/sh\necho program\n' >"$checkout/build/orvanta"
chmod +x "$checkout/build/orvanta"
echo "clip" >"$checkout/build/clip.avi"
# The probe: writes what it sees to its output file, then does what $1 says.
cat >"$checkout/tests/probe/probe.sh" <<'PROBE'
#!/usr/bin/env bash
action=$1 program=$2 clip=$3 output=$4 tree=$5
{
  echo "uid=$(id -u)"
  echo "home=$HOME"
  echo "tmpdir=$TMPDIR"
  echo "pwd=$(pwd)"
  echo "bus=${DBUS_SESSION_BUS_ADDRESS:-none}"
  echo "kept=${ORVANTA_TEST_KEPT:-}"
  echo "program=$("$program")"
  echo "resource=$(cat "$(dirname "$program")/../share/orvanta/notices.txt")"
  echo "clip=$(cat "$clip")"
  echo "script=$(cat "$tree/scripts/run")"
  echo "own=$(stat -c %U "$HOME")"
} >"$output"
case $action in
  fail) exit 3 ;;
  hang)
    # One process in the group and one that left it, as a bus daemon does.
    sleep 300 &
    setsid sleep 300 &
    echo ready >>"$output"
    wait
    ;;
esac
PROBE
chmod +x "$checkout/tests/probe/probe.sh"
chmod -R go-rwx "$checkout"

run() {  # run <action> <output>: the wrapper on the probe, in the background; sets $pid
  ORVANTA_TEST_KEPT=yes DBUS_SESSION_BUS_ADDRESS=unix:path=/nowhere \
    "$checkout/tests/support/run_as_test_user.sh" --program "$checkout/build/orvanta" \
    --copy "$checkout/build/clip.avi" --output "$2" -- \
    "$checkout/tests/probe/probe.sh" "$1" "$checkout/build/orvanta" "$checkout/build/clip.avi" "$2" "$checkout" \
    >"$work/$1.log" 2>&1 &
  pid=$!
  wrappers+=("$pid")
}
users_of() {  # the test user of the wrapper with that process ID
  getent passwd "orvtest$1" | cut -d: -f1
}
# work_folder <pid>: the work folder of the wrapper's user (its home's parent), once there is one.
work_folder() {
  local home
  for _ in $(seq 300); do
    home=$(getent passwd "orvtest$1" | cut -d: -f6)
    [ -n "$home" ] && [ -d "$home" ] && { echo "${home%/home}"; return 0; }
    sleep 0.1
  done
  return 1
}
# ready <work folder>: the probe of a "hang" run has written all it saw.
ready() {
  for _ in $(seq 300); do
    grep -q '^ready$' "$1"/out/*/*.txt 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# gone <name> <pid> <work folder>: after the wrapper <pid> ended, nothing of its user is left.
gone() {
  [ -z "$(users_of "$2")" ] || fail "$1: the user orvtest$2 is still there"
  [ -n "$3" ] && [ ! -e "$3" ] || fail "$1: its work folder ${3:-(unknown)} is still there"
}
# processes_of <uid>: the processes that run as that user.
processes_of() {
  local status_file key real _
  for status_file in /proc/[0-9]*/status; do
    while read -r key real _; do
      [ "$key" = Uid: ] || continue
      [ "$real" = "$1" ] && echo "${status_file//[^0-9]/}"
      break
    done 2>/dev/null <"$status_file"
  done
}
value() { sed -n "s/^$1=//p" "$2"; }

# ---- a command that ends well, and one that fails --------------------------------
for case_ in ok:0 fail:3; do
  action=${case_%:*} expected=${case_#*:}
  output="$work/out/$action.txt"
  run "$action" "$output"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq "$expected" ] || { fail "$action: status $status, expected $expected"; cat "$work/$action.log"; }
  [ -f "$output" ] || { fail "$action: the output did not come back to $output"; cat "$work/$action.log"; continue; }
  uid=$(value uid "$output")
  [ -n "$uid" ] && [ "$uid" -ne 0 ] || fail "$action: the command ran as root"
  [ "$(value own "$output")" = "orvtest$pid" ] || fail "$action: the home is not the test user's"
  home=$(value home "$output")
  case $home in /tmp/orvanta-user.*/home) ;; *) fail "$action: HOME is $home" ;; esac
  case $(value tmpdir "$output") in "${home%/home}"/*) ;; *) fail "$action: TMPDIR is not in the work folder" ;; esac
  case $(value pwd "$output") in "${home%/home}"/*) ;; *) fail "$action: it did not run in the copied checkout" ;; esac
  [ "$(value bus "$output")" = none ] || fail "$action: the session bus was passed on"
  [ "$(value kept "$output")" = yes ] || fail "$action: the environment was not kept"
  for expected_line in program=program resource=resource clip=clip script=script; do
    grep -qx "$expected_line" "$output" || fail "$action: not read: ${expected_line%%=*}"
  done
  gone "$action" "$pid" "${home%/home}"
done

# ---- SIGTERM while the command runs ------------------------------------------------
run hang "$work/out/hang.txt"
folder=$(work_folder "$pid") && ready "$folder" || fail "hang: the command did not start"
uid=$(id -u "orvtest$pid" 2>/dev/null) || uid=""
[ -n "$uid" ] && [ "$(processes_of "$uid" | wc -l)" -ge 3 ] || fail "hang: the user's side is not running"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 143 ] || fail "hang: status $status after SIGTERM, expected 143"
gone hang "$pid" "$folder"
[ -z "$uid" ] || [ -z "$(processes_of "$uid")" ] || fail "hang: processes of the test user still run: $(processes_of "$uid")"

# ---- a wrapper killed outright ----------------------------------------------------
run hang "$work/out/killed.txt"
killed=$pid
folder=$(work_folder "$killed") && ready "$folder" || fail "killed: the command did not start"
uid=$(id -u "orvtest$killed" 2>/dev/null) || uid=""
kill -KILL "$killed"
wait "$killed" 2>/dev/null
[ -n "$(users_of "$killed")" ] || fail "killed: the user was gone before the next run (the check cannot show anything)"
run ok "$work/out/next.txt"
wait "$pid" || fail "next: the run after a killed one failed"
gone killed "$killed" "$folder"
[ -z "$uid" ] || [ -z "$(processes_of "$uid")" ] || fail "killed: processes of the test user still run: $(processes_of "$uid")"

# ---- run by another user -------------------------------------------------------------
open="$work/open"
mkdir -p "$open/tests/support"
cp "$wrapper" "$open/tests/support/run_as_test_user.sh"
chmod -R a+rX "$open"
line=$(cd / && runuser -u nobody -- "$open/tests/support/run_as_test_user.sh" --program /x/orvanta --copy /x/clip -- \
  bash -c 'echo "$(id -u) $*"' probe /x/orvanta /x/clip 2>&1)
[ "$line" = "$(id -u nobody) /x/orvanta /x/clip" ] || fail "another user: the command did not run as it is: $line"

[ "$failures" -eq 0 ] || exit 1
echo "ok"
