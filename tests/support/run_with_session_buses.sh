#!/usr/bin/env bash
# Runs a test program with two private message buses: one as its session bus,
# the other standing in for the system bus (DBUS_SYSTEM_BUS_ADDRESS), so that
# mocks of logind and the desktop's services can own their names there. The
# test starts the mocks itself; they leave when their bus goes away.
#
#   run_with_session_buses.sh <program> [arguments...]
set -euo pipefail

buses=()
cleanup() {
  for pid in "${buses[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

# start_bus <variable>: starts a bus daemon and stores its address in <variable>.
start_bus() {
  local started
  started=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
  printf -v "$1" '%s' "$(sed -n 1p <<<"$started")"
  buses+=("$(sed -n 2p <<<"$started")")
}

start_bus session_address
start_bus system_address
export DBUS_SESSION_BUS_ADDRESS=$session_address
export DBUS_SYSTEM_BUS_ADDRESS=$system_address
# The tests name the login session they follow themselves.
unset XDG_SESSION_ID

"$@"
