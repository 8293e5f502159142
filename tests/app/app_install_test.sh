#!/usr/bin/env bash
# `cmake --install` of this build into a fresh prefix whose path needs quoting
# in a desktop entry (a space and a percent sign), then a start of the
# installed program as a user's desktop would start it (app_installed_start.sh,
# as a throw-away user when this runs as root). Checks that
#   - the install holds the program, every resource of resources/ (models/
#     included when it is there), the desktop entry, the icon and the PAM and
#     udev files to copy, and that the desktop entry is valid and starts the
#     installed program;
#   - the installed program finds its resources in <prefix>/share/orvanta: with
#     a recognition model placed there, it builds its face pipeline;
#   - its first start writes the autostart entry for the installed program,
#     with the same quoted Exec value as the desktop entry.
#
#   app_install_test.sh <build folder> <recognition model>
set -uo pipefail
build=$1
model=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-install.XXXXXX")
. "$here/app_test_helpers.sh"
trap 'rm -rf "$work"' EXIT
finish() {
  [ "$failures" -eq 0 ] || exit 1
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
# Under Xvfb, on private buses with a mocked logind and tray, with a real
# keyring daemon and fresh XDG folders, for a user of its own (run as root,
# from a copy of the prefix that keeps its name).
env ORVANTA_PRIVATE_BUS=1 "$root/tests/support/run_as_test_user.sh" --copy "$prefix" -- \
  "$root/tests/support/run_with_xvfb.sh" "$root/tests/support/run_with_session_buses.sh" \
  "$root/tests/support/run_with_keyring.sh" "$here/app_installed_start.sh" "$prefix" \
  || fail "the installed program's start did not go as expected"
finish
