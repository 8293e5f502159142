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
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  for pid in "${mocks[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

export DISPLAY=$ORVANTA_TEST_DISPLAY QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
export XDG_STATE_HOME=$HOME/.local/state

# wait_for <seconds> <command...>: true once the command succeeds.
wait_for() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
has_name() {  # has_name <system|session> <name>
  gdbus call --"$1" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$2" | grep -q true
}

/usr/bin/python3 -m dbusmock --system --template logind >"$work/logind.log" 2>&1 &
mocks+=("$!")
/usr/bin/python3 -m dbusmock --session --template "$root/tests/support/status_notifier_watcher.py" \
  >"$work/watcher.log" 2>&1 &
mocks+=("$!")
wait_for 20 has_name system org.freedesktop.login1 || { echo "the logind mock did not start"; cat "$work/logind.log"; exit 1; }
wait_for 20 has_name session org.kde.StatusNotifierWatcher || { echo "the watcher mock did not start"; exit 1; }

registered_items() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems \
    | grep -o "'[^']*'" | tr -d "'"
}
items_more_than() { [ "$(registered_items | wc -l)" -gt "$1" ]; }
panel_window() {  # the visible popup 340 wide: the panel
  local id
  for id in $(xdotool search --onlyvisible --class orvanta 2>/dev/null); do
    if xdotool getwindowgeometry "$id" | grep -q "Geometry: 340x"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
menu_open() {  # a second visible window of Orvanta beside the panel: the "…" menu
  [ "$(xdotool search --onlyvisible --class orvanta 2>/dev/null | wc -l)" -ge 2 ]
}
app_running() { kill -0 "$app" 2>/dev/null; }
app_ended() { ! app_running; }

autostart=$XDG_CONFIG_HOME/autostart/org.orvanta.Orvanta.desktop
log=$XDG_STATE_HOME/Orvanta/orvanta.log

# launch <n>: one run of the application, from start to the panel's quit.
launch() {
  local n=$1 before item panel
  before=$(registered_items | wc -l)
  "$exe" >"$work/out.$n" 2>&1 &
  app=$!
  if ! wait_for 30 items_more_than "$before"; then
    fail "launch $n: the tray icon never registered"
    cat "$work/out.$n"
    return
  fi
  item=$(registered_items | tail -n1)
  wait_for 10 test -f "$log" || fail "launch $n: no log file"

  # The tray host's click on the icon.
  gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null || fail "launch $n: Activate failed"
  if ! wait_for 20 panel_window; then
    fail "launch $n: no panel after a click on the icon"
    cat "$work/out.$n"
    return
  fi
  panel=$(panel_window)
  sleep 1  # the panel settles its size and rows
  if [ -n "$screenshot" ] && [ "$n" = 1 ]; then
    import -window root "$screenshot" || fail "no screenshot"
  fi

  # The "…" button in the panel's bottom right corner, then its last item, "오르반 종료".
  eval "$(xdotool getwindowgeometry --shell "$panel")"
  xdotool mousemove $((X + WIDTH - 28)) $((Y + HEIGHT - 28)) click 1
  wait_for 10 menu_open || fail "launch $n: the panel's menu did not open"
  xdotool key Up key Return
  if ! wait_for 20 app_ended; then
    fail "launch $n: the application did not end after the panel's quit"
    import -window root "$work/stuck.png" 2>/dev/null && cp "$work/stuck.png" "${screenshot:-/tmp/orvanta-stuck.png}.stuck.png"
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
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
[ "$(grep -c 'login item registered' "$log")" -eq 1 ] || fail "expected one login-item line after the first launch"
rm -f "$autostart"  # the user switches it off

launch 2
[ ! -f "$autostart" ] || fail "the second launch registered the login item again"
[ "$(grep -c 'login item' "$log")" -eq 1 ] || fail "the second launch wrote a login-item line"
[ "$(grep -c 'app started' "$log")" -eq 2 ] || fail "expected two starts in the log"
grep -q "updater started" "$log" || fail "the updater did not start"

if [ "$failures" -ne 0 ]; then
  echo "--- log"; cat "$log" 2>/dev/null
  exit 1
fi
echo "ok"
