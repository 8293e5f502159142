# Shell helpers for the tests that run the real orvanta executable under
# Xvfb with private buses (sourced, not run). Every probe is bounded, so a
# test always ends with a message of its own, also when a process hangs.
#
#   . "$here/app_test_helpers.sh"
#   wait_for 20 has_name session org.orvanta.Orvanta || fail "no name"

probe_limit=5    # seconds one probe (a D-Bus call, an X query) may take
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# wait_for <seconds> <command...>: true once the command succeeds, false when
# <seconds> of real time have passed, however long each try takes.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# stop <pid>: asks the process to end, then kills it if it has not within 5 s.
stop() {
  kill "$1" 2>/dev/null || return 0
  local deadline=$((SECONDS + 5))
  while kill -0 "$1" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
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

name_owner_pid() {  # name_owner_pid <name>: the process that owns a name on the session bus
  call session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$1" | sed -n 's/.*uint32 \([0-9]*\).*/\1/p'
}

registered_items() {  # the items the mocked StatusNotifierWatcher has seen register
  call session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems \
    | grep -o "'[^']*'" | tr -d "'"
}
items_more_than() { [ "$(registered_items | wc -l)" -gt "$1" ]; }

x() { timeout "$probe_limit" xdotool "$@"; }  # one bounded xdotool command

# visible_window <pid> <width>: a visible window of that process and width.
visible_window() {
  local id
  for id in $(x search --onlyvisible --pid "$1" 2>/dev/null); do
    if x getwindowgeometry "$id" | grep -q "Geometry: $2x"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

panel_window() {  # the visible popup 340 wide: the panel
  local id
  for id in $(x search --onlyvisible --class orvanta 2>/dev/null); do
    if x getwindowgeometry "$id" | grep -q "Geometry: 340x"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
# panel_settled <id>: true when the panel's place and size read the same
# twice 1 s apart (it measures its rows and resizes on the next turns, which
# on a busy machine may come a good while after it shows).
panel_settled() {
  local first second
  first=$(x getwindowgeometry "$1") || return 1
  sleep 1
  second=$(x getwindowgeometry "$1") || return 1
  [ "$first" = "$second" ]
}

running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }

# lines_holding <file> <text>: how many lines of the file hold the text (0 without the file).
lines_holding() { cat "$1" 2>/dev/null | grep -c -- "$2"; }

# start_desktop_mocks: a mocked logind on the system bus and a mocked tray
# (StatusNotifierWatcher) on the session bus, their process IDs added to
# $mocks and their logs in $work; false with a line once either has not
# appeared within 20 s. Needs $root (the checkout) and $work.
start_desktop_mocks() {
  /usr/bin/python3 -m dbusmock --system --template logind >"$work/logind.log" 2>&1 &
  mocks+=("$!")
  /usr/bin/python3 -m dbusmock --session --template "$root/tests/support/status_notifier_watcher.py" \
    >"$work/watcher.log" 2>&1 &
  mocks+=("$!")
  wait_for 20 has_name system org.freedesktop.login1 || { fail "the logind mock did not start"; cat "$work/logind.log"; return 1; }
  wait_for 20 has_name session org.kde.StatusNotifierWatcher || { fail "the watcher mock did not start"; return 1; }
}

# stop_app_and_mocks: the way out of a test that keeps one orvanta ($app,
# empty when none runs), mocked services ($mocks) and a work folder ($work).
#   trap stop_app_and_mocks EXIT
stop_app_and_mocks() {
  [ -n "${app:-}" ] && stop "$app"
  local pid
  for pid in "${mocks[@]}"; do stop "$pid"; done
  rm -rf "$work"
}
