#!/usr/bin/env bash
# `cmake --install` of this build into a fresh prefix whose path needs quoting
# in a desktop entry (a space and a percent sign), then a start of the
# installed program as a user's desktop would start it: under Xvfb, on private
# buses with a mocked logind and tray, with a real keyring daemon and fresh
# XDG folders. Checks that
#   - the install holds the program, every resource of resources/ (models/
#     included when it is there), the desktop entry, the icon and the PAM and
#     udev files to copy, and that the desktop entry is valid and starts the
#     installed program;
#   - the installed program finds its resources in <prefix>/share/orvanta: with
#     a recognition model placed there, it builds its face pipeline;
#   - its first start writes the autostart entry for the installed program,
#     with the same quoted Exec value as the desktop entry.
#
# Run inside run_with_xvfb.sh, run_with_session_buses.sh and
# run_with_keyring.sh (see CMakeLists.txt):
#   app_install_test.sh <build folder> <recognition model>
set -uo pipefail
build=$1
model=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-install.XXXXXX")
mocks=()
app=""
# stop <pid>: asks the process to end, then kills it if it has not within 5 s.
stop() {
  kill "$1" 2>/dev/null || return 0
  local deadline=$((SECONDS + 5))
  while kill -0 "$1" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}
cleanup() {
  [ -n "$app" ] && stop "$app"
  for pid in "${mocks[@]}"; do stop "$pid"; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    [ -f "${log:-}" ] && { echo "--- log"; cat "$log"; }
    [ -f "$work/out" ] && { echo "--- output"; cat "$work/out"; }
    exit 1
  fi
  echo "ok"
  exit 0
}

# --- the install
prefix="$work/my prefix 100%"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.out" 2>&1; then
  cat "$work/install.out"
  fail "cmake --install failed"
  finish
fi
program="$prefix/bin/orvanta"
resources="$prefix/share/orvanta"
entry="$prefix/share/applications/org.orvanta.Orvanta.desktop"

[ -x "$program" ] || fail "no executable program at $program"
# Every resource the program looks up, as it is in the source tree.
for item in MenuBarIcon.png notices models; do
  [ -e "$root/resources/$item" ] || continue
  diff -r "$root/resources/$item" "$resources/$item" >/dev/null 2>&1 || fail "share/orvanta/$item differs from resources/$item"
done
[ -f "$resources/MenuBarIcon.png" ] || fail "no tray icon among the installed resources"
cmp -s "$root/resources/system/pam.d/orvanta" "$resources/system/pam.d/orvanta" || fail "no PAM service file to copy"
grep -q '^@include common-auth$' "$resources/system/pam.d/orvanta" || fail "the PAM service file does not use common-auth"
grep -q 'KERNEL=="uinput".*TAG+="uaccess"' "$resources/system/udev/70-orvanta-uinput.rules" || fail "no udev rule for /dev/uinput to copy"
[ "$(cat "$resources/system/modules-load.d/uinput.conf" 2>/dev/null)" = uinput ] || fail "no module-load line for uinput"
[ -f "$prefix/share/icons/hicolor/scalable/apps/org.orvanta.Orvanta.svg" ] || fail "no application icon"

# The desktop entry: valid, and starting the installed program by its full
# path, quoted and escaped ("%" is written "%%").
[ -f "$entry" ] || { fail "no desktop entry"; finish; }
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
escaped_program=${program//%/%%}
expected_exec="Exec=\"$escaped_program\""
case "$program" in
  *[\\\"\`\$]*) fail "the test's prefix holds a character this check does not escape: $program" ;;
esac
[ "$(grep '^Exec=' "$entry")" = "$expected_exec" ] || fail "desktop entry: expected $expected_exec, found $(grep '^Exec=' "$entry")"
grep -q '^Icon=org.orvanta.Orvanta$' "$entry" || fail "the desktop entry does not name the icon"

# --- a start of the installed program
# The recognition model is not in the source tree here: place one where the
# installed program looks for it.
if [ ! -f "$resources/models/SFace.onnx" ]; then
  [ -f "$model" ] || { fail "no recognition model at $model"; finish; }
  mkdir -p "$resources/models"
  cp "$model" "$resources/models/SFace.onnx"
fi

export DISPLAY=$ORVANTA_TEST_DISPLAY QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
export XDG_STATE_HOME=$HOME/.local/state
log=$XDG_STATE_HOME/Orvanta/orvanta.log
autostart=$XDG_CONFIG_HOME/autostart/org.orvanta.Orvanta.desktop

probe_limit=5  # seconds one D-Bus call may take
# wait_for <seconds> <command...>: true once the command succeeds, false
# when <seconds> of real time have passed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
call() {  # call <system|session> <gdbus call arguments...>: one bounded D-Bus call
  local bus=$1
  shift
  timeout "$probe_limit" gdbus call --"$bus" --timeout "$probe_limit" "$@"
}
has_name() {  # has_name <system|session> <name>
  call "$1" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$2" | grep -q true
}
registered_items() {
  call session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems \
    | grep -o "'[^']*'" | tr -d "'"
}
has_item() { [ "$(registered_items | wc -l)" -gt 0 ]; }
log_has() { grep -q "$1" "$log" 2>/dev/null; }

/usr/bin/python3 -m dbusmock --system --template logind >"$work/logind.log" 2>&1 &
mocks+=("$!")
/usr/bin/python3 -m dbusmock --session --template "$root/tests/support/status_notifier_watcher.py" \
  >"$work/watcher.log" 2>&1 &
mocks+=("$!")
wait_for 20 has_name system org.freedesktop.login1 || { fail "the logind mock did not start"; finish; }
wait_for 20 has_name session org.kde.StatusNotifierWatcher || { fail "the watcher mock did not start"; finish; }

# Started from a folder outside the build and source trees, as a desktop would.
(cd "$work" && exec "$program") >"$work/out" 2>&1 &
app=$!
wait_for 30 has_item || fail "the installed program's tray icon never registered"
wait_for 30 log_has "pipeline: primary=" || fail "the installed program logged no pipeline line"
log_has "pipeline: primary=sface" || fail "the installed program did not load the model from $resources/models"
log_has "pipeline init failed" && fail "the installed program could not build its pipeline"
wait_for 20 log_has "login item registered" || fail "the first start did not register the login item"
kill -0 "$app" 2>/dev/null || fail "the installed program ended by itself"

# The autostart entry starts the installed program, written as the desktop entry writes it.
if [ -f "$autostart" ]; then
  [ "$(grep '^Exec=' "$autostart")" = "$expected_exec" ] ||
    fail "autostart entry: expected $expected_exec, found $(grep '^Exec=' "$autostart")"
  desktop-file-validate "$autostart" || fail "the autostart entry is not valid"
else
  fail "no autostart entry at $autostart"
fi

stop "$app"
app=""
finish
