#!/usr/bin/env bash
# The real orvanta program against a real X11 lock screen, as a user would
# meet it. The test starts everything itself:
#   - an X server (Xvfb, with XTEST) that the test user may reach,
#   - a throw-away user with a known password, removed on every way out,
#   - /etc/pam.d/orvanta when it is missing (removed again on the way out),
#   - as that user: a private session bus with an unlocked gnome-keyring, a
#     private bus standing in for the system bus with a mocked logind, a
#     mocked tray (StatusNotifierWatcher), Debian's i3lock (which checks the
#     typed password through PAM and exits when it is right), and orvanta,
#     copied with its resources into a temporary prefix where the stand-in
#     recognition model is its models/SFace.onnx, its camera replaced by a
#     video file (ORVANTA_CAMERA_REPLAY).
# The user's side reads nothing of the checkout or the build tree, which may
# lie in a folder that only root may enter (a home folder of mode 0700): it
# runs from copies in the test's own work folder under /tmp.
# The first run goes through the program's own windows with X input (panel,
# presence dialog, password window, enrollment, face unlock switch); then
# each case starts from a fresh lock with logind's lock hint and a sleep and
# wake. Between them, SIGTERM and SIGINT end orvanta as it starts, while it
# enrolls, while a scan runs and while it waits to see whether its typed
# password opened the screen: status 0, its lock free, the face file and the
# settings unchanged. It prints the timings and "N passed, N failed".
#
# Heavy mode (enhanced liveness) is switched in the developer box, which only
# machines with a listed device code show; elsewhere a user sets it in the
# settings file while Orvanta is stopped, as the README says, and so does the
# flat-print case here.
#
#   real_lock_screen_test.sh <orvanta> <stand-in SFace.onnx> <rendered clip folder> <screenshot folder>
#
# Run as root (it creates the user); exits 77 (skipped) otherwise.
set -uo pipefail

script=$(readlink -f "${BASH_SOURCE[0]}")
here=$(dirname "$script")
root=$(cd "$here/../.." && pwd)

if [ "${1:-}" = "--as-user" ]; then
  shift
  # shellcheck source=tests/system/real_lock_screen_session.sh
  source "$here/real_lock_screen_session.sh"
  exit $?
fi

. "$root/tests/support/process_group.sh"
exe=$1 model=$2 clips=$3 shots=$4

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the test creates a throw-away user and needs root"
  exit 77
fi
missing=()
for tool in i3lock Xvfb xdotool import dbus-daemon gnome-keyring-daemon useradd userdel chpasswd runuser setsid gdbus; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null || missing+=(python3-dbusmock)
if [ "${#missing[@]}" -ne 0 ]; then
  echo "FAIL: missing tools: ${missing[*]} (scripts/setup installs them)"
  exit 1
fi
for file in "$exe" "$model" "$clips/manifest.json"; do
  [ -s "$file" ] || { echo "FAIL: $file is missing (build the default preset first)"; exit 1; }
done

work=$(mktemp -d /tmp/orvanta-lockscreen.XXXXXX)
chmod 755 "$work"
user="orvlock$$"
password="Lk-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
pam_installed=0
xvfb="" session=""

cleanup() {
  local status=$?
  if [ -n "$session" ]; then
    # The whole process group of the user's side: everything it started.
    end_process_group "$session"
  fi
  [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  if id -u "$user" >/dev/null 2>&1; then
    userdel "$user" >/dev/null 2>&1 || echo "could not delete the test user $user" >&2
  fi
  [ "$pam_installed" = 1 ] && rm -f /etc/pam.d/orvanta
  # The screenshots the user's side took go to the build tree.
  cp "$work/user/shots/"*.png "$shots/" 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The user: a home in the work folder, no mail spool, a known password.
useradd -M -N -d "$work/home" -s /bin/bash "$user" || { echo "FAIL: useradd"; exit 1; }
printf '%s:%s\n' "$user" "$password" | chpasswd || { echo "FAIL: chpasswd"; exit 1; }
mkdir -p "$work/home"
chown "$user" "$work/home"
chmod 700 "$work/home"

if [ ! -e /etc/pam.d/orvanta ]; then
  "$root/scripts/install-pam" >/dev/null || { echo "FAIL: install-pam"; exit 1; }
  pam_installed=1
fi

# The program in a prefix of its own: bin/orvanta and share/orvanta with the
# stand-in as the recognition model. Nothing of it is left outside $work.
prefix="$work/prefix"
mkdir -p "$prefix/bin" "$prefix/share/orvanta/models"
cp "$exe" "$prefix/bin/orvanta"
cp -r "$root/resources/." "$prefix/share/orvanta/"
cp "$model" "$prefix/share/orvanta/models/SFace.onnx"
# The camera's pictures: the rendered clips of two people, made long enough
# for an enrollment or a scan by playing them back and forth, the live heads
# held still now and then as an enrollment asks.
owner=John_Salley-000179_02159509
other=John_Savage-000264_01099001
mkdir -p "$work/clips"
loops=()
for clip in "owner $owner-live 90 --hold" "other $other-live 40 --hold" "print $owner-print-yaw 40"; do
  hold=""
  read -r name source seconds hold <<<"$clip"
  /usr/bin/python3 "$here/loop_clip.py" "$clips/$source.avi" "$work/clips/$name.avi" "$seconds" $hold &
  loops+=("$!")
done
for pid in "${loops[@]}"; do wait "$pid" || { echo "FAIL: the clips could not be made"; exit 1; }; done
chmod -R a+rX "$prefix" "$work/clips"

# The X server: reachable for the test user (no access control on a server
# that listens on no network and lives only as long as the test).
Xvfb -displayfd 3 -nolisten tcp -noreset -ac -screen 0 1024x640x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
display=":$(head -n1 "$work/display")"

mkdir -p "$shots" "$work/user"
chown "$user" "$work/user"

# The scripts of the user's side (this one, which runs itself again, the
# session it sources and the helpers that session reads), all under tests/,
# copied where the user may read them.
side="$work/side"
mkdir -p "$side"
cp -r "$root/tests" "$side/"
chmod -R a+rX "$side"

# The user's side, in a process group of its own so that the trap ends all of it,
# started in the user's own home.
setsid runuser -u "$user" -- env -i -C "$work/home" \
  PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" USER="$user" LOGNAME="$user" LANG=C.UTF-8 \
  DISPLAY="$display" TEST_PASSWORD="$password" TEST_WORK="$work/user" TEST_PREFIX="$prefix" \
  TEST_CLIPS="$work/clips" TEST_ROOT="$side" \
  bash "$side/tests/system/real_lock_screen_test.sh" --as-user &
session=$!
status=0
wait "$session" || status=$?
session=""
exit "$status"
