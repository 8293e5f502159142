# shellcheck shell=bash
# Sourced by scripts/run (and holds under its set -euo pipefail): quits the
# Orvanta that runs for you, so that the version just built starts in its
# place (a start that finds Orvanta running would only open the running
# one's panel and end).
#
#   source "$root/scripts/lib/quit_running.sh"
#   quit_running_orvanta || exit 1
#
# The running Orvanta is the process that holds the lock file in its data
# folder ($XDG_DATA_HOME/Orvanta/org.orvanta.Orvanta.lock, by default under
# ~/.local/share), which holds its process ID, and the owner of the name
# org.orvanta.Orvanta on the session bus (an Orvanta from before the lock
# file has only that). Only a process of yours whose program is named orvanta
# is asked: SIGTERM, which it answers as its panel's quit item. Then it waits
# until each has ended and the lock is free, at most ORVANTA_QUIT_SECONDS
# (default 10) seconds.
#
# Prints nothing when no Orvanta runs; else "run: asking the running Orvanta
# (process N) to quit" and "run: it has quit". Returns 1 with one line on
# standard error when the lock is held by something that is not your Orvanta,
# or when Orvanta has not ended in time.

# The lock file, where XdgAppPaths puts it: XDG_DATA_HOME when it is absolute, else the home's .local/share.
_orvanta_lock_file() {
  local data=${XDG_DATA_HOME:-} home=${HOME:-}
  if [ "${data#/}" = "$data" ]; then
    [ -n "$home" ] || home=$(getent passwd "$(id -u)" | cut -d: -f6) || true
    data=$home/.local/share
  fi
  printf '%s\n' "$data/Orvanta/org.orvanta.Orvanta.lock"
}

# _orvanta_lock_held <file>: a process holds the lock (a regular file, not a link).
_orvanta_lock_held() {
  [ -f "$1" ] && [ ! -L "$1" ] || return 1
  ! (exec 9<"$1" && flock -n 9) 2>/dev/null
}

# _orvanta_is_mine <pid>: a running process of this user whose program is named orvanta
# (also after its program file was replaced by an install).
_orvanta_is_mine() {
  local exe
  [[ $1 =~ ^[1-9][0-9]*$ ]] || return 1
  [ "$(stat -c %u "/proc/$1" 2>/dev/null)" = "$(id -u)" ] || return 1
  exe=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
  exe=${exe% (deleted)}
  [ "${exe##*/}" = orvanta ]
}

# _orvanta_alive <pid>: the process has not ended (an ended one waiting for its parent has).
_orvanta_alive() {
  local state
  state=$(sed -n 's/.*) \(.\).*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# The process ID in the lock file; the holder writes it right after it takes the lock.
_orvanta_lock_holder() {
  local pid="" tries=0
  while [ -z "$pid" ] && [ "$tries" -lt 20 ]; do
    pid=$(head -n1 "$1" 2>/dev/null | tr -dc 0-9) || true
    [ -n "$pid" ] || sleep 0.05
    tries=$((tries + 1))
  done
  printf '%s\n' "$pid"
}

# The process that owns org.orvanta.Orvanta on the session bus; nothing without a bus, an owner or dbus-send.
_orvanta_bus_owner() {
  command -v dbus-send >/dev/null || return 0
  timeout 5 dbus-send --session --print-reply=literal --reply-timeout=4000 --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID string:org.orvanta.Orvanta 2>/dev/null \
    | awk '{ print $2 }'
}

quit_running_orvanta() {
  local lock holder="" owner pid waiting deadline seconds=${ORVANTA_QUIT_SECONDS:-10}
  local pids=()
  lock=$(_orvanta_lock_file)
  if _orvanta_lock_held "$lock"; then
    holder=$(_orvanta_lock_holder "$lock")
    if ! _orvanta_is_mine "$holder"; then
      echo "run: $lock is held by ${holder:+process $holder, }which is not your Orvanta; not starting" >&2
      return 1
    fi
    pids+=("$holder")
  fi
  owner=$(_orvanta_bus_owner) || owner=""
  if [ -n "$owner" ] && [ "$owner" != "$holder" ] && _orvanta_is_mine "$owner"; then pids+=("$owner"); fi
  [ "${#pids[@]}" -gt 0 ] || return 0

  echo "run: asking the running Orvanta (process ${pids[*]}) to quit"
  kill -TERM "${pids[@]}" 2>/dev/null || true
  deadline=$((SECONDS + seconds))
  while :; do
    waiting=0
    for pid in "${pids[@]}"; do _orvanta_alive "$pid" && waiting=1; done
    _orvanta_lock_held "$lock" && waiting=1
    if [ "$waiting" -eq 0 ]; then
      echo "run: it has quit"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.1
  done
  echo "run: the running Orvanta (process ${pids[*]}) has not quit within $seconds seconds; quit it from its panel (\"오르반 종료\") and run scripts/run again" >&2
  return 1
}
