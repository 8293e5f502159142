# The user's side of real_lock_screen_test.sh, sourced by it when it runs
# itself again as the throw-away user. Reads TEST_PASSWORD, TEST_WORK,
# TEST_PREFIX, TEST_CLIPS, TEST_ROOT and DISPLAY from the environment.
set -uo pipefail

work=$TEST_WORK
orvanta="$TEST_PREFIX/bin/orvanta"
shots="$work/shots"
mkdir -p "$shots"
pids=()
started=$SECONDS

finish() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || continue
    local deadline=$((SECONDS + 5))
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}
trap finish EXIT

probe_limit=5
# wait_for <seconds> <command...>: true once the command succeeds, false after <seconds>.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
stop() {  # stop <pid>: TERM, then KILL after 5 s
  kill "$1" 2>/dev/null || return 0
  local deadline=$((SECONDS + 5))
  while kill -0 "$1" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}
call() {  # call <system|session> <gdbus call arguments...>
  local bus=$1
  shift
  timeout "$probe_limit" gdbus call --"$bus" --timeout "$probe_limit" "$@"
}
has_name() {
  call "$1" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$2" | grep -q true
}
x() { timeout "$probe_limit" xdotool "$@"; }
shot() {  # shot <name>: the whole screen into the screenshot folder
  timeout 30 import -window root "$shots/$1.png" 2>/dev/null || echo "no screenshot $1" >&2
}
now_ms() { date +%s%3N; }

# --- buses, keyring, mocks ----------------------------------------------------
start_bus() {  # start_bus <variable>
  local started
  started=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || return 1
  printf -v "$1" '%s' "$(sed -n 1p <<<"$started")"
  pids+=("$(sed -n 2p <<<"$started")")
}
start_bus session_address || { echo "FAIL: no session bus"; exit 1; }
start_bus system_address || { echo "FAIL: no system bus"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$session_address DBUS_SYSTEM_BUS_ADDRESS=$system_address
export XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb

# The login keyring, unlocked with the login password as a desktop's login does.
printf '%s' "$TEST_PASSWORD" | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$work/keyring.log" 2>&1 &
pids+=("$!")
wait_for 20 has_name session org.freedesktop.secrets || { echo "FAIL: the keyring did not start"; cat "$work/keyring.log"; exit 1; }

/usr/bin/python3 -m dbusmock --system --template logind >"$work/logind.log" 2>&1 &
pids+=("$!")
/usr/bin/python3 -m dbusmock --session --template "$TEST_ROOT/tests/support/status_notifier_watcher.py" \
  >"$work/watcher.log" 2>&1 &
pids+=("$!")
wait_for 20 has_name system org.freedesktop.login1 || { echo "FAIL: the logind mock did not start"; cat "$work/logind.log"; exit 1; }
wait_for 20 has_name session org.kde.StatusNotifierWatcher || { echo "FAIL: the tray mock did not start"; exit 1; }

# The user's graphical session, active and unlocked.
session_id=c1
export XDG_SESSION_ID=$session_id
session_path=/org/freedesktop/login1/session/$session_id
call system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
  --method org.freedesktop.DBus.Mock.AddSession "$session_id" seat0 "$(id -u)" "$USER" true >/dev/null \
  || { echo "FAIL: AddSession"; exit 1; }
locked_hint() {  # locked_hint <true|false>
  call system --dest org.freedesktop.login1 --object-path "$session_path" \
    --method org.freedesktop.login1.Session.SetLockedHint "$1" >/dev/null
}
prepare_for_sleep() {  # prepare_for_sleep <true|false>
  call system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
    --method org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager PrepareForSleep b "[<$1>]" >/dev/null
}

# --- orvanta ------------------------------------------------------------------
app=""
log=$XDG_STATE_HOME/Orvanta/orvanta.log
registered_items() {
  call session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems \
    | grep -o "'[^']*'" | tr -d "'"
}
items_more_than() { [ "$(registered_items | wc -l)" -gt "$1" ]; }
# start_app <clip> <name>: orvanta with the clip as its camera; true once its icon is in the tray.
start_app() {
  local before
  before=$(registered_items | wc -l)
  ORVANTA_CAMERA_REPLAY="$1" "$orvanta" >"$work/app.$2.out" 2>&1 &
  app=$!
  pids+=("$app")
  wait_for 30 items_more_than "$before"
}
panel_window() {
  local id
  for id in $(x search --onlyvisible --class orvanta 2>/dev/null); do
    if x getwindowgeometry "$id" | grep -q "Geometry: 340x"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
panel_settled() {
  local first second
  first=$(x getwindowgeometry "$1") || return 1
  sleep 0.3
  second=$(x getwindowgeometry "$1") || return 1
  [ "$first" = "$second" ]
}
open_panel() {  # true once the panel is open and still; PANEL, X, Y, WIDTH, HEIGHT describe it
  local item
  item=$(registered_items | tail -n1)
  panel_window >/dev/null 2>&1 || call session --dest "$item" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
  wait_for 20 panel_window || return 1
  PANEL=$(panel_window)
  wait_for 20 panel_settled "$PANEL" || return 1
  eval "$(x getwindowgeometry --shell "$PANEL")"
}

failures=0 passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; passes=$((passes + 1)); }

# row_done <shot> <row>: the panel's checklist row (0: keyboard, 1: confirmation,
# 2: password, 3: face) shows its green check in the screenshot.
row_done() {
  local colour
  colour=$(convert "$shots/$1.png" -crop "1x1+$((X + 36))+$((Y + 217 + 34 * $2))" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info: 2>/dev/null) || return 1
  local r g b
  IFS=, read -r r g b <<<"$colour"
  [ "$g" -gt 150 ] && [ "$r" -lt 120 ] && [ "$b" -lt 150 ]
}
window_named() { x search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 | grep .; }
no_window_named() { ! window_named "$1"; }
# type_into <window>: the keys go to the window (no window manager here: focus it directly).
type_into() {
  local window=$1
  shift
  x windowfocus --sync "$window" && x type --delay 20 "$@"
}
click_panel() {  # click_panel <dx> <dy>: a click at a point of the open panel
  x mousemove $((X + $1)) $((Y + $2)) click 1
}

first_run_confirm() {
  click_panel 291 250 || return 1
  wait_for 20 window_named "본인 인증" || { echo "no presence dialog"; return 1; }
  local dialog
  dialog=$(window_named "본인 인증")
  shot 02-presence-dialog
  type_into "$dialog" "$TEST_PASSWORD" && x key Return || return 1
  wait_for 20 no_window_named "본인 인증" || { echo "the presence dialog stayed"; return 1; }
  open_panel || return 1
  sleep 0.5
  shot 03-confirmed
  row_done 03-confirmed 1 || { echo "the panel shows no check at 본인 인증"; return 1; }
}
first_run_password() {
  click_panel 291 284 || return 1
  wait_for 20 window_named "비밀번호 저장" || { echo "no password window"; return 1; }
  local window
  window=$(window_named "비밀번호 저장")
  shot 04-password-window
  type_into "$window" "$TEST_PASSWORD" && x key Tab && x type --delay 20 "$TEST_PASSWORD" && x key Return || return 1
  wait_for 20 no_window_named "비밀번호 저장" || { shot 04-password-stuck; echo "the password window stayed"; return 1; }
  open_panel || return 1
  sleep 0.5
  shot 05-password-saved
  row_done 05-password-saved 2 || { echo "the panel shows no check at 로그인 비밀번호 저장"; return 1; }
}

start_app "$TEST_CLIPS/$(ls "$TEST_CLIPS" | grep -- '-live.avi$' | head -n1)" first || { fail "no tray icon"; cat "$work/app.first.out"; }
open_panel || fail "no panel"
shot 01-panel
if first_run_confirm; then pass "first run: the session confirmed through the presence dialog"; else fail "first run: confirming the session"; fi
if first_run_password; then pass "first run: the login password saved"; else fail "first run: saving the login password"; fi
x search --onlyvisible --class orvanta getname %@ 2>&1
cat "$work/app.first.out"
echo "${passes} passed, ${failures} failed"
