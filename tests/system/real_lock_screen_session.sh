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

# The bounded probes shared with the application's tests: wait_for, stop,
# call, has_name, registered_items, items_more_than, x, panel_window,
# panel_settled.
# shellcheck source=tests/app/app_test_helpers.sh
. "$TEST_ROOT/tests/app/app_test_helpers.sh"

finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
}
trap finish EXIT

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
# start_app <clip> <name>: orvanta with the clip as its camera; true once its icon is in the tray.
start_app() {
  local before
  before=$(registered_items | wc -l)
  # SIGINT as a terminal or a desktop leaves it (a background job of this
  # script would otherwise start with SIGINT ignored).
  ORVANTA_CAMERA_REPLAY="$1" env --default-signal=INT "$orvanta" >"$work/app.$2.out" 2>&1 &
  app=$!
  pids+=("$app")
  wait_for 30 items_more_than "$before"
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

# --- a signal in each phase -----------------------------------------------------
# SIGTERM and SIGINT end orvanta as its quit item does, whatever it is doing:
# status 0 within a few seconds, the data folder's lock free, the face file
# and the settings as they were.
face_file=$XDG_DATA_HOME/Orvanta/face-identities.enc
settings=$XDG_CONFIG_HOME/orvanta/defaults.json
lock_file=$XDG_DATA_HOME/Orvanta/org.orvanta.Orvanta.lock
data_sums() { for f in "$face_file" "$settings"; do sha256sum "$f" 2>/dev/null || echo "no $f"; done; }
lock_free() { flock -n "$lock_file" true; }
# signal_ends_app <TERM|INT> <phase> [continue]: the check above, for the
# running orvanta (with `continue`, stopped: it goes on after the signal).
signal_ends_app() {
  local signal=$1 phase=$2 before status=0 sent t
  before=$(data_sums)
  sent=$(now_ms)
  kill -s "$signal" "$app" 2>/dev/null
  [ "${3:-}" = continue ] && kill -CONT "$app" 2>/dev/null
  if ! wait_for 10 ended "$app"; then
    fail "$phase: SIG$signal left orvanta running for 10 s"
    stop "$app"
    app=""
    return
  fi
  wait "$app" || status=$?
  t=$(($(now_ms) - sent))
  app=""
  local faults=()
  [ "$status" -eq 0 ] || faults+=("status $status")
  lock_free || faults+=("the lock is still held")
  [ "$(data_sums)" = "$before" ] || faults+=("the face file or the settings changed")
  if [ "${#faults[@]}" -eq 0 ]; then
    pass "$phase: SIG$signal ended orvanta with status 0 in ${t} ms, the lock free, the face file and settings intact"
  else
    fail "$phase: SIG$signal: ${faults[*]} (${t} ms)"
  fi
  timings+=("$phase: SIG$signal -> process end ${t} ms")
}
# A started orvanta turns itself non-dumpable as its main begins: the files of
# its /proc entry then belong to root, and its user can no longer read them.
main_begun() { [ -e "/proc/$1/environ" ] && ! [ -r "/proc/$1/environ" ]; }
# signal_while_starting <TERM|INT> <seconds>: a start signalled that long
# after its main began. With 0 it is stopped the moment it is seen to begin
# and the signal waits for it there (a signal during the dynamic loader's
# work, before main, can only end it as the system does).
signal_while_starting() {
  local signal=$1 after=$2 deadline=$((SECONDS + 20))
  ORVANTA_CAMERA_REPLAY="$TEST_CLIPS/owner.avi" env --default-signal=INT "$orvanta" \
    >"$work/app.starting-$signal-$after.out" 2>&1 &
  app=$!
  pids+=("$app")
  # Polled without a pause: the moment matters, and it comes within a second or so.
  until main_begun "$app"; do
    if [ "$SECONDS" -ge "$deadline" ] || ended "$app"; then
      fail "starting: orvanta never began"
      stop "$app"
      app=""
      return
    fi
  done
  if [ "$after" = 0 ]; then
    kill -STOP "$app"
    signal_ends_app "$signal" "starting (+0 s)" continue
  else
    sleep "$after"
    signal_ends_app "$signal" "starting (+${after} s)"
  fi
}

# The panel's checklist rows (0: keyboard, 1: confirmation, 2: password,
# 3: face), counted from its bottom edge: the rows above them change height
# with the status text.
row_y() { echo $((HEIGHT - 80 - 34 * (3 - $1))); }
# row_done <shot> <row>: the row shows its green check in the screenshot.
row_done() {
  local colour r g b
  colour=$(convert "$shots/$1.png" -crop "12x12+$((X + 30))+$((Y + $(row_y "$2") - 6))" -resize '1x1!' \
    -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info: 2>/dev/null) || return 1
  IFS=, read -r r g b <<<"$colour"
  [ "$g" -gt $((r + 40)) ] && [ "$g" -gt $((b + 20)) ]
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
  click_panel 291 "$(row_y 1)" || return 1
  wait_for 20 window_named "본인 인증" || { echo "no presence dialog"; return 1; }
  local dialog
  dialog=$(window_named "본인 인증")
  shot 02-presence-dialog
  type_into "$dialog" "$TEST_PASSWORD" && x key Return || return 1
  wait_for 20 no_window_named "본인 인증" || { echo "the presence dialog stayed"; return 1; }
  open_panel || return 1
  sleep 0.5
  shot "${1:-03-confirmed}"
  # A check at the row; with a face enrolled, the face's card instead of the checklist.
  row_done "${1:-03-confirmed}" 1 || [ "$HEIGHT" -lt 340 ] || { echo "the panel shows no check at 본인 인증"; return 1; }
}
first_run_password() {
  click_panel 291 "$(row_y 2)" || return 1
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

log_count() { grep -c -- "$1" "$log" 2>/dev/null; }  # log lines holding $1
log_has() { grep -q -- "$1" "$log" 2>/dev/null; }
positioned_times() { [ "$(log_count "enroll positioned")" -ge "$1" ]; }
# enroll_pass <window> <n>: one circle of the enrollment: positioned, then
# ended with the partial-circle option once the ring has pictures, then the
# window's prominent button ("계속", then "완료").
enroll_pass() {
  local window=$1 n=$2
  # The replayed head holds still facing the camera before it turns.
  wait_for 40 positioned_times "$n" || { shot "06-enroll-pass$n-not-positioned"; echo "pass $n: never positioned"; return 1; }
  sleep 3
  shot "06-enroll-pass$n-scanning"
  eval "$(x getwindowgeometry --shell "$window" | sed 's/^/E/')"
  # The link "접근성 옵션: 부분 원으로 설정" under the ring, centred in the
  # window; it takes the click once the circle has 4 pictures.
  local deadline=$((SECONDS + 40))
  until log_has "enroll pass $n complete"; do
    [ "$SECONDS" -lt "$deadline" ] || { shot "06-enroll-pass$n-incomplete"; echo "pass $n: not complete"; return 1; }
    x mousemove $((EX + EWIDTH / 2)) $((EY + EHEIGHT - 80)) click 1
    sleep 1
  done
  sleep 1
  shot "07-enroll-pass$n-complete"
  x windowfocus --sync "$window" && x key Return
}
first_run_enroll() {
  click_panel 291 "$(row_y 3)" || return 1
  wait_for 20 window_named "얼굴 등록" || { echo "no enrollment window"; return 1; }
  local window
  window=$(window_named "얼굴 등록")
  sleep 1
  shot 06-enroll-intro
  x windowfocus --sync "$window" && x key Return || return 1
  enroll_pass "$window" 1 || return 1
  enroll_pass "$window" 2 || return 1
  wait_for 20 log_has "enrollment committed" || { echo "not committed"; return 1; }
  wait_for 20 no_window_named "얼굴 등록" || { echo "the enrollment window stayed"; return 1; }
  open_panel || return 1
  sleep 0.5
  shot 08-enrolled
  # With a face enrolled the checklist gives way to the face's card.
  [ "$HEIGHT" -lt 340 ] || { echo "the panel still shows its checklist"; return 1; }
}
# signal_while_enrolling <TERM|INT>: with a face enrolled and the session
# confirmed, the face card's "추가 등록" (its left button, 88 px above the
# panel's bottom edge) opens the enrollment; the signal comes while it
# captures its first circle. The face file must stay as it was.
signal_while_enrolling() {
  local scanning_before
  scanning_before=$(log_count "scanning started")
  open_panel || { fail "enrollment capturing: no panel"; return; }
  click_panel 208 $((HEIGHT - 88))
  if ! wait_for 20 window_named "얼굴 등록"; then
    shot "15-no-enrollment-$1"
    fail "enrollment capturing: \"추가 등록\" opened no enrollment window"
    return
  fi
  sleep 1
  x windowfocus --sync "$(window_named "얼굴 등록")" && x key Return
  scanning_more() { [ "$(log_count "scanning started")" -gt "$scanning_before" ]; }
  if ! wait_for 40 scanning_more; then
    shot "15-enrollment-not-scanning-$1"
    fail "enrollment capturing: the enrollment never began its circle"
    return
  fi
  sleep 1
  signal_ends_app "$1" "enrollment capturing"
}
# toggle_on <shot>: the switch "내 Face로 열기" shows on (a saturated colour).
toggle_on() {
  local colour r g b
  colour=$(convert "$shots/$1.png" -crop "8x8+$((X + 282))+$((Y + 133))" -resize '1x1!' \
    -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info: 2>/dev/null) || return 1
  IFS=, read -r r g b <<<"$colour"
  local high=$r low=$r
  for v in $g $b; do [ "$v" -gt "$high" ] && high=$v; [ "$v" -lt "$low" ] && low=$v; done
  [ $((high - low)) -gt 60 ]
}
first_run_switch_on() {
  open_panel || return 1
  click_panel 293 137 || return 1
  sleep 1
  open_panel || return 1
  shot 09-face-unlock-on
  toggle_on 09-face-unlock-on || { echo "the switch does not show on"; return 1; }
}

# --- the lock screen ----------------------------------------------------------
lock_pid=""
lock_n=0
# lock_screen: i3lock as this user, and logind's hint that the session is locked.
lock_screen() {
  lock_n=$((lock_n + 1))
  i3lock -n --debug -c 202830 >"$work/i3lock.$lock_n.err" 2>&1 &
  lock_pid=$!
  pids+=("$lock_pid")
  sleep 1
  locked_hint true
}
lock_running() { kill -0 "$lock_pid" 2>/dev/null; }
lock_ended() { ! lock_running; }
lock_attempts() { grep -c -e "successfully authenticated" -e "Authentication failure" "$work/i3lock.$lock_n.err"; }
# sleep_and_wake: logind's PrepareForSleep(true), then (false); WOKE holds the wake's time.
sleep_and_wake() {
  prepare_for_sleep true
  sleep 1
  WOKE=$(now_ms)
  prepare_for_sleep false
}
# unlock_by_hand: ends the lock screen as the user would (typing the password
# when it still runs) and clears logind's hint.
unlock_by_hand() {
  if lock_running; then
    x type --delay 20 "$TEST_PASSWORD" && x key Return
    wait_for 10 lock_ended || stop "$lock_pid"
  fi
  wait "$lock_pid" 2>/dev/null
  locked_hint false
  sleep 1
}
timings=()


start_app "$TEST_CLIPS/owner.avi" first || { fail "no tray icon"; cat "$work/app.first.out"; }
open_panel || fail "no panel"
shot 01-panel
if first_run_confirm; then pass "first run: the session confirmed through the presence dialog"; else fail "first run: confirming the session"; fi
if first_run_password; then pass "first run: the login password saved"; else fail "first run: saving the login password"; fi
if first_run_enroll; then pass "first run: enrolled"; else fail "first run: enrolling"; fi
if first_run_switch_on; then pass "first run: face unlock switched on"; else fail "first run: switching face unlock on"; fi

# Case: the enrolled face after a resume opens the lock screen.
injected_before=$(log_count "password injected")
lock_screen
sleep_and_wake
if wait_for 30 lock_ended; then
  t=$(($(now_ms) - WOKE))
  timings+=("enrolled face: resume -> lock screen exit ${t} ms")
  pass "the enrolled face opened the lock screen (${t} ms after the wake)"
else
  shot 10-still-locked
  fail "the enrolled face left the lock screen locked"
fi
unlock_by_hand

# Case: a second orvanta started while the first runs exits, and the lock
# screen is typed into once. It carries a camera replay, so that a second
# copy that ran would see the owner's face too (and type a second time); a
# start with a replay while Orvanta runs is refused with status 2.
injected_before=$(log_count "password injected")
lock_screen
ORVANTA_CAMERA_REPLAY="$TEST_CLIPS/owner.avi" timeout 30 "$orvanta" >"$work/app.second.out" 2>&1 &
second=$!
pids+=("$second")
second_ended() { ! kill -0 "$second" 2>/dev/null; }
if wait_for 20 second_ended; then
  status=0
  wait "$second" || status=$?
  if [ "$status" -eq 2 ] && grep -q "^orvanta: Orvanta is already running; ORVANTA_CAMERA_REPLAY applies only to a new start" "$work/app.second.out"; then
    pass "a second orvanta exited (status 2: $(head -n1 "$work/app.second.out"))"
  else fail "a second orvanta exited with status $status"; cat "$work/app.second.out"; fi
else
  fail "a second orvanta kept running"
  stop "$second"
fi
sleep_and_wake
if wait_for 30 lock_ended; then
  t=$(($(now_ms) - WOKE))
  timings+=("enrolled face, second start refused: resume -> lock screen exit ${t} ms")
  sleep 3  # time for a second typing, were there one
  attempts=$(lock_attempts)
  injected=$(($(log_count "password injected") - injected_before))
  if [ "$attempts" -eq 1 ] && [ "$injected" -eq 1 ]; then pass "the lock screen was typed into once (${t} ms after the wake)"
  else fail "the lock screen saw $attempts password(s), the log $injected typing(s)"; fi
else
  fail "the lock screen stayed locked with a second orvanta started"
fi
unlock_by_hand

# restart_with <clip> <name>: orvanta again with another camera clip (the
# replay file is read at start), its session confirmed again in the panel.
restart_with() {
  stop "$app"
  start_app "$TEST_CLIPS/$1.avi" "$2" || { echo "no tray icon after the restart"; return 1; }
  open_panel || { echo "no panel after the restart"; return 1; }
  sleep 0.5
  shot "11-restart-$2"
  first_run_confirm "12-confirmed-$2" || return 1
}
# no_unlock_case <what>: a fresh lock, a sleep and a wake; the lock screen
# must still run 15 s after the wake with no password typed into it.
no_unlock_case() {
  local injected_before
  injected_before=$(log_count "password injected")
  lock_screen
  sleep_and_wake
  if wait_for 15 lock_ended; then
    fail "$1: the lock screen opened"
  else
    local injected=$(($(log_count "password injected") - injected_before)) attempts
    attempts=$(lock_attempts)
    if [ "$injected" -eq 0 ] && [ "$attempts" -eq 0 ]; then pass "$1: the lock screen stayed locked, no key typed"
    else fail "$1: still locked, but $injected typing(s) logged and $attempts password(s) at the lock screen"; fi
  fi
  unlock_by_hand
}

# The scan indicator: orvanta's visible window of 280 x 56 (behind the lock screen).
indicator_shown() { visible_window "$app" 280 >/dev/null; }
# signal_while_scanning <TERM|INT> <seconds>: a fresh lock, a sleep and a
# wake; the signal that long after the scan's indicator shows, while the scan
# runs. A scan that ended first (a flat print is refused within a second) is
# tried once more.
signal_while_scanning() {
  local attempt armed_before outcomes_before
  for attempt in 1 2; do
    armed_before=$(log_count "armed on") outcomes_before=$(log_count "scan outcome=")
    lock_screen
    sleep_and_wake
    armed_more() { [ "$(log_count "armed on")" -gt "$armed_before" ]; }
    if ! wait_for 20 armed_more || ! wait_for 10 indicator_shown; then
      fail "a scan running: the wake showed no scan"
      unlock_by_hand
      return
    fi
    sleep "$2"
    if [ "$(log_count "scan outcome=")" -eq "$outcomes_before" ]; then
      signal_ends_app "$1" "a scan running"
      unlock_by_hand
      return
    fi
    unlock_by_hand
  done
  fail "a scan running: the scan ended before SIG$1 could be sent, twice"
}
# signal_while_judging <TERM|INT> <seconds>: a wrong stored password typed at
# a wake; the signal that long after the typing, while orvanta waits to see
# whether the screen opens.
signal_while_judging() {
  local injected_before rejected_before
  injected_before=$(log_count "password injected") rejected_before=$(log_count "password rejected")
  lock_screen
  sleep_and_wake
  injected_more() { [ "$(log_count "password injected")" -gt "$injected_before" ]; }
  if wait_for 30 injected_more; then
    sleep "$2"
    if [ "$(log_count "password rejected")" -eq "$rejected_before" ]; then
      signal_ends_app "$1" "the typed password judged (+$2 s)"
    else
      fail "the typed password judged: the judgement was over before SIG$1 was sent"
    fi
  else
    fail "the typed password judged: no password typed"
  fi
  unlock_by_hand
}

signal_while_enrolling TERM

# Case: another person's face leaves the lock screen locked.
if restart_with other other; then
  no_unlock_case "another person's face"
  signal_while_scanning TERM 1.5
else
  fail "another person's face: orvanta could not be restarted and confirmed"
fi

# Case: a flat print of the owner, waved, leaves the lock screen locked in
# heavy mode. The setting is written while orvanta is stopped, as a user
# without the developer box does (the README's way).
enhanced_liveness() {  # enhanced_liveness <true|false>
  /usr/bin/python3 - "$XDG_CONFIG_HOME/orvanta/defaults.json" "$1" <<'PY'
import json, os, sys
path, value = sys.argv[1], sys.argv[2] == "true"
settings = json.load(open(path)) if os.path.exists(path) else {}
settings["orvanta.enhancedLiveness"] = value
with open(path, "w") as out:
    json.dump(settings, out)
PY
}
stop "$app"
# A start signalled as its main begins, and a moment later (the application,
# the single-instance claim, the services).
for signal in TERM INT; do
  for after in 0 0.2; do signal_while_starting "$signal" "$after"; done
done
if enhanced_liveness true && restart_with print print-heavy; then
  confirmed_before=$(log_count "liveness confirmed") analysed_before=$(log_count "live n=")
  no_unlock_case "a flat print in heavy mode"
  # The print's face was analysed, and heavy mode never found it alive (light
  # mode confirms any face that shows no spoof sign by its third frame).
  if [ "$(log_count "live n=")" -gt "$analysed_before" ] && [ "$(log_count "liveness confirmed")" -eq "$confirmed_before" ]; then
    pass "a flat print in heavy mode: its frames were analysed and never confirmed as live"
  else
    fail "a flat print in heavy mode: $(($(log_count "live n=") - analysed_before)) frame(s) analysed, $(($(log_count "liveness confirmed") - confirmed_before)) liveness confirmation(s)"
  fi
  signal_while_scanning INT 0
else
  fail "a flat print in heavy mode: orvanta could not be restarted and confirmed"
fi
stop "$app"
enhanced_liveness false

# Case: a stored password that is wrong is typed once, and not at the next
# wake; nor after an unlock by hand or a restart, until the right one is saved.
store_password() {  # store_password <password>: saved again from the panel's menu
  open_panel || return 1
  x mousemove $((X + WIDTH - 28)) $((Y + HEIGHT - 28)) click 1 || return 1
  sleep 1
  x key Down key Return || return 1  # the menu's first item: "로그인 비밀번호 다시 저장…"
  wait_for 20 window_named "비밀번호 저장" || { shot 12-no-password-window; echo "no password window from the menu"; return 1; }
  local window
  window=$(window_named "비밀번호 저장")
  type_into "$window" "$1" && x key Tab && x type --delay 20 "$1" && x key Return || return 1
  wait_for 20 no_window_named "비밀번호 저장" || { shot 12-password-stuck; echo "the password window stayed"; return 1; }
}
held_skips() { log_count "trigger skipped: stored password rejected"; }
if restart_with owner owner-again && store_password "not-$TEST_PASSWORD"; then
  injected_before=$(log_count "password injected")
  lock_screen
  sleep_and_wake
  sleep 10
  first=$(($(log_count "password injected") - injected_before))
  attempts=$(lock_attempts)
  if lock_running && [ "$first" -eq 1 ] && [ "$attempts" -eq 1 ]; then
    pass "a wrong stored password was typed once and the lock screen stayed locked"
  else
    fail "a wrong stored password: $first typing(s), $attempts password(s) at the lock screen, lock screen $(lock_running && echo running || echo ended)"
  fi
  sleep_and_wake
  sleep 10
  second=$(($(log_count "password injected") - injected_before - first))
  if lock_running && [ "$second" -eq 0 ] && [ "$(lock_attempts)" -eq "$attempts" ]; then
    pass "the wrong stored password was not typed at the next wake"
  else
    fail "the wrong stored password was typed $second more time(s) at the next wake"
  fi
  unlock_by_hand
  # The hold outlives the unlock by hand, and then a restart; each wake says why it skipped.
  if open_panel; then sleep 0.5; shot 13-password-held; fi
  skips_before=$(held_skips)
  no_unlock_case "the wrong stored password after an unlock by hand"
  signal_while_enrolling INT
  if restart_with owner owner-held; then
    no_unlock_case "the wrong stored password after a restart"
  else
    fail "the wrong stored password after a restart: orvanta could not be restarted and confirmed"
  fi
  skips=$(($(held_skips) - skips_before))
  if [ "$skips" -ge 2 ]; then pass "each held wake logged why it typed nothing"
  else fail "the held wakes logged $skips skip(s)"; fi
  # The right password saved again: the next wake opens the lock screen.
  if store_password "$TEST_PASSWORD"; then
    rejected_before=$(log_count "password rejected")
    lock_screen
    sleep_and_wake
    if wait_for 30 lock_ended; then
      pass "the right password saved again: the next wake opened the lock screen ($(($(now_ms) - WOKE)) ms)"
      # Orvanta waits up to 5 s after the Return for the session to say it is
      # unlocked (logind's hint, cleared below): a signal while it waits.
      if [ "$(log_count "password rejected")" -eq "$rejected_before" ]; then signal_ends_app INT "the typed password judged"
      else fail "the typed password judged: a rejection was logged"; fi
    else
      shot 14-still-locked-after-saving
      fail "the right password saved again: the lock screen stayed locked"
    fi
    unlock_by_hand
  else
    fail "the right password could not be saved again"
  fi
else
  fail "a wrong stored password: orvanta could not be restarted or the password not stored"
fi

# A wrong stored password typed at a wake, and the signal while orvanta waits
# to see whether the screen opens: an orvanta that ends then judges nothing,
# so the settings keep no hold.
if restart_with owner owner-judging && store_password "not-$TEST_PASSWORD"; then
  signal_while_judging TERM 0
else
  fail "the typed password judged: orvanta could not be restarted or the wrong password not stored"
fi

echo "--- timings"
for line in "${timings[@]}"; do echo "$line"; done
echo "whole run: $((SECONDS - started)) s"
if [ "$failures" -ne 0 ]; then
  echo "--- orvanta's log"
  cat "$log"
fi
echo "${passes} passed, ${failures} failed"
[ "$failures" -eq 0 ]
