#!/usr/bin/env bash
# Runs a test program against a real gnome-keyring daemon on a private
# session bus, with a throw-away HOME so the user's own keyring is never
# touched. The daemon starts with its login collection unlocked: a locked
# collection would make it try a graphical prompt.
#
#   run_with_keyring.sh <program> [arguments...]
set -euo pipefail

if [ -z "${ORVANTA_PRIVATE_BUS:-}" ]; then
  exec env ORVANTA_PRIVATE_BUS=1 dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-keyring.XXXXXX")
daemon=""
cleanup() {
  if [ -n "$daemon" ]; then
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/run"
export XDG_DATA_HOME="$work/home/.local/share"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

printf 'orvanta-test-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$work/daemon.log" 2>&1 &
daemon=$!

ready=0
for _ in $(seq 200); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    ready=1
    break
  fi
  if ! kill -0 "$daemon" 2>/dev/null; then break; fi
  sleep 0.05
done
if [ "$ready" != 1 ]; then
  echo "run_with_keyring: gnome-keyring-daemon did not come up" >&2
  cat "$work/daemon.log" >&2
  exit 1
fi

"$@"
