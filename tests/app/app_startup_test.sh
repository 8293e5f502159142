#!/usr/bin/env bash
# The real orvanta executable, started twice as a user's desktop would start
# it: under Xvfb, on private session and system buses with a mocked logind
# and a mocked tray (org.kde.StatusNotifierWatcher), with a real keyring
# daemon and fresh XDG folders. Each time it must put its icon in the tray,
# open its panel when the icon is clicked (the tray's Activate call), and end
# with status 0 when the panel's "오르반 종료" is chosen. The first start
# registers the login item, the second does not.
#
# Run inside run_with_xvfb.sh, run_with_session_buses.sh and
# run_with_keyring.sh (see CMakeLists.txt):
#   app_startup_test.sh <orvanta> [<screenshot.png>]
# With a screenshot path, the screen with the panel open is saved there.
set -uo pipefail
exe=$1
screenshot=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-startup.XXXXXX")
mocks=()
app=""
. "$here/app_test_helpers.sh"
trap stop_app_and_mocks EXIT

export DISPLAY=$ORVANTA_TEST_DISPLAY QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
export XDG_STATE_HOME=$HOME/.local/state

start_desktop_mocks || exit 1

menu_open() {  # a second visible window of Orvanta beside the panel: the "…" menu
  [ "$(x search --onlyvisible --class orvanta 2>/dev/null | wc -l)" -ge 2 ]
}
app_running() { kill -0 "$app" 2>/dev/null; }
app_ended() { ! app_running; }

autostart=$XDG_CONFIG_HOME/autostart/org.orvanta.Orvanta.desktop
log=$XDG_STATE_HOME/Orvanta/orvanta.log
log_lines() { cat "$log" 2>/dev/null | grep -c "$1"; }  # how many log lines hold $1 (0 without a log)

# launch <n>: one run of the application, from start to the panel's quit.
launch() {
  local n=$1 before item panel
  before=$(registered_items | wc -l)
  "$exe" >"$work/out.$n" 2>&1 &
  app=$!
  if ! wait_for 30 items_more_than "$before"; then
    fail "launch $n: the tray icon never registered"
    cat "$work/out.$n"
    stop "$app"
    app=""
    return
  fi
  item=$(registered_items | tail -n1)
  wait_for 10 test -f "$log" || fail "launch $n: no log file"

  # The tray host's click on the icon.
  call session --dest "$item" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null || fail "launch $n: Activate failed"
  if ! wait_for 20 panel_window; then
    fail "launch $n: no panel after a click on the icon"
    cat "$work/out.$n"
    stop "$app"
    app=""
    return
  fi
  panel=$(panel_window)
  wait_for 20 panel_settled "$panel" || fail "launch $n: the panel kept changing its size or place"
  if [ -n "$screenshot" ] && [ "$n" = 1 ]; then
    # The folder is not left to the render tests: this test may run first.
    mkdir -p "$(dirname "$screenshot")"
    timeout 30 import -window root "$screenshot" || fail "no screenshot"
  fi

  # The "…" button in the panel's bottom right corner, then its last item, "오르반 종료".
  local geometry
  if ! geometry=$(x getwindowgeometry --shell "$panel"); then
    fail "launch $n: the panel's geometry could not be read"
    stop "$app"
    app=""
    return
  fi
  eval "$geometry"
  x mousemove $((X + WIDTH - 28)) $((Y + HEIGHT - 28)) click 1 || fail "launch $n: the click on \"…\" failed"
  if ! wait_for 10 menu_open; then
    fail "launch $n: the panel's menu did not open"
    stop "$app"
    app=""
    return
  fi
  x key Up key Return || fail "launch $n: the keys for the menu's last item failed"
  if ! wait_for 20 app_ended; then
    fail "launch $n: the application did not end after the panel's quit"
    timeout 30 import -window root "$work/stuck.png" 2>/dev/null && cp "$work/stuck.png" "${screenshot:-/tmp/orvanta-stuck.png}.stuck.png"
    stop "$app"
    app=""
    return
  fi
  local status=0
  wait "$app" || status=$?
  app=""
  [ "$status" -eq 0 ] || { fail "launch $n: exit status $status"; cat "$work/out.$n"; }
}

launch 1
[ -f "$autostart" ] || fail "the first launch did not register the login item"
[ "$(log_lines 'login item registered')" -eq 1 ] || fail "expected one login-item line after the first launch"
rm -f "$autostart"  # the user switches it off

launch 2
[ ! -f "$autostart" ] || fail "the second launch registered the login item again"
[ "$(log_lines 'login item')" -eq 1 ] || fail "the second launch wrote a login-item line"
[ "$(log_lines 'app started')" -eq 2 ] || fail "expected two starts in the log"
[ "$(log_lines 'updater started')" -ge 1 ] || fail "the updater did not start"

if [ "$failures" -ne 0 ]; then
  echo "--- log"; cat "$log" 2>/dev/null
  exit 1
fi
echo "ok"
