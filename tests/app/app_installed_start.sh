#!/usr/bin/env bash
# A start of an installed program as a user's desktop would start it: from a
# folder outside the build and source trees, under Xvfb, on private buses
# with a mocked logind and tray, with a real keyring daemon and fresh XDG
# folders. It finds its resources in <prefix>/share/orvanta (a recognition
# model placed there: it builds its face pipeline), and its first start
# writes the autostart entry for the installed program, its Exec value
# quoted and escaped as the desktop entry's is. (app_install_test.sh installs
# the prefix and runs this.)
#
# Run inside run_with_xvfb.sh, run_with_session_buses.sh and
# run_with_keyring.sh:
#   app_installed_start.sh <prefix>
set -uo pipefail
prefix=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-installed.XXXXXX")
mocks=()
app=""
. "$here/app_test_helpers.sh"
trap stop_app_and_mocks EXIT
finish() {
  if [ "$failures" -ne 0 ]; then
    [ -f "${log:-}" ] && { echo "--- log"; cat "$log"; }
    [ -f "$work/out" ] && { echo "--- output"; cat "$work/out"; }
    exit 1
  fi
  echo "ok"
  exit 0
}

program="$prefix/bin/orvanta"
resources="$prefix/share/orvanta"
escaped_program=${program//%/%%}
expected_exec="Exec=\"$escaped_program\""
case "$program" in
  *[\\\"\`\$]*) fail "the test's prefix holds a character this check does not escape: $program"; finish ;;
esac

export DISPLAY=$ORVANTA_TEST_DISPLAY QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
export XDG_STATE_HOME=$HOME/.local/state
log=$XDG_STATE_HOME/Orvanta/orvanta.log
autostart=$XDG_CONFIG_HOME/autostart/org.orvanta.Orvanta.desktop

has_item() { items_more_than 0; }
log_has() { grep -q "$1" "$log" 2>/dev/null; }

start_desktop_mocks || finish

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
