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
# file has only that; where the file names no running process, the kernel's
# list of locks, /proc/locks, names the holder). It is told by what its own
# user may read of it: Orvanta makes itself non-dumpable, so its program link
# (/proc/PID/exe) and the owner of /proc/PID are root's to see; its
# /proc/PID/status says its name (orvanta, also after an install replaced its
# program file) and its real user. Only such a process of yours is asked:
# SIGTERM, which it answers as its panel's quit item. Then it waits until
# each has ended and the lock is free: ORVANTA_QUIT_SECONDS seconds when that
# is set; else 10 seconds, and for a copy that began less than 30 seconds ago
# until it is 30 seconds old (a copy still starting, its face models warming
# up, ends once the current step of its start is done, which on a busy
# machine takes a while).
#
# Prints nothing when no Orvanta runs; else "run: asking the running Orvanta
# (process N) to quit" and "run: it has quit". Returns 1 with one line on
# standard error, saying what to do, when the lock is held by something that
# is not your Orvanta, or when Orvanta has not ended in time.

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

# _orvanta_status_field <pid> <field>: the first value of a line of /proc/PID/status
# (Name: the program's name as the process calls itself; Uid: its real user).
_orvanta_status_field() {
  [[ $1 =~ ^[1-9][0-9]*$ ]] || return 1
  sed -n "s/^$2:[[:space:]]*\([^[:space:]]*\).*/\1/p" "/proc/$1/status" 2>/dev/null
}

# _orvanta_alive <pid>: the process has not ended (an ended one waiting for its parent has).
_orvanta_alive() {
  local state
  [[ $1 =~ ^[1-9][0-9]*$ ]] || return 1
  state=$(sed -n 's/.*) \(.\).*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# _orvanta_is_mine <pid>: a running process of this user that calls itself orvanta.
_orvanta_is_mine() {
  _orvanta_alive "$1" || return 1
  [ "$(_orvanta_status_field "$1" Name)" = orvanta ] && [ "$(_orvanta_status_field "$1" Uid)" = "$(id -u)" ]
}

# The process ID in the lock file; the holder writes it right after it takes the lock.
_orvanta_lock_holder() {
  local line="" pid="" tries=0
  while [ -z "$pid" ] && [ "$tries" -lt 20 ]; do
    { read -r line <"$1"; } 2>/dev/null || true
    pid=${line//[!0-9]/}
    [ -n "$pid" ] || sleep 0.05
    tries=$((tries + 1))
  done
  printf '%s\n' "$pid"
}

# _orvanta_lock_taker <file>: the process that took the lock on the file, by
# /proc/locks (which names it by device and inode), for a file that names no
# running process; nothing when none is listed.
_orvanta_lock_taker() {
  local id dev inode major minor _ pid place kind
  id=$(stat -c '%d %i' "$1" 2>/dev/null) || return 0
  read -r dev inode <<<"$id"
  major=$(((dev >> 8) & 0xfff | ((dev >> 32) & ~0xfff)))
  minor=$(((dev & 0xff) | ((dev >> 12) & ~0xff)))
  while read -r _ kind _ _ pid place _; do
    [ "$kind" = FLOCK ] || continue  # waiters ("->") and other kinds of locks
    [[ $place =~ ^([0-9a-f]+):([0-9a-f]+):([0-9]+)$ ]] || continue
    if [ $((16#${BASH_REMATCH[1]})) -eq "$major" ] && [ $((16#${BASH_REMATCH[2]})) -eq "$minor" ] \
        && [ "${BASH_REMATCH[3]}" = "$inode" ] && [[ $pid =~ ^[1-9][0-9]*$ ]]; then
      printf '%s\n' "$pid"
      return 0
    fi
  done 2>/dev/null </proc/locks || true
}

# The process that owns org.orvanta.Orvanta on the session bus; nothing without a bus, an owner or dbus-send.
_orvanta_bus_owner() {
  command -v dbus-send >/dev/null || return 0
  timeout 5 dbus-send --session --print-reply=literal --reply-timeout=4000 --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID string:org.orvanta.Orvanta 2>/dev/null \
    | awk '{ print $2 }'
}

# The line for a lock that is held by something other than your Orvanta: who holds it and what to do.
_orvanta_stranger_line() {
  local lock=$1 pid=$2 name uid user
  name=$(_orvanta_status_field "$pid" Name) || name=""
  if [ -z "$name" ]; then
    printf '%s\n' "run: $lock is held by a process it does not name, so nothing is installed or started; end the program that holds it (lslocks shows which) and run scripts/run again"
    return
  fi
  uid=$(_orvanta_status_field "$pid" Uid) || uid=""
  if [ "$name" = orvanta ]; then
    user=$(getent passwd "$uid" | cut -d: -f1) || true
    printf '%s\n' "run: $lock is held by process $pid, an Orvanta of the user ${user:-$uid}, so nothing is installed or started; quit that Orvanta (as ${user:-that user}) and run scripts/run again"
    return
  fi
  printf '%s\n' "run: $lock is held by process $pid ($name), which is not Orvanta, so nothing is installed or started; end that program (or find out what it is) and run scripts/run again"
}

# _orvanta_started <pid>: how many seconds ago the process began (nothing when that cannot be read).
_orvanta_started() {
  local start ticks uptime
  start=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20) || return 0
  ticks=$(getconf CLK_TCK 2>/dev/null) || ticks=100
  uptime=$(cut -d' ' -f1 /proc/uptime 2>/dev/null) || return 0
  [[ $start =~ ^[0-9]+$ ]] && [[ $uptime =~ ^[0-9]+\.?[0-9]*$ ]] || return 0
  printf '%s\n' $((${uptime%.*} - start / ticks))
}

# _orvanta_quit_seconds <pid...>: how long to wait for them to end (see above).
_orvanta_quit_seconds() {
  local seconds=10 age pid
  if [ -n "${ORVANTA_QUIT_SECONDS:-}" ]; then
    printf '%s\n' "$ORVANTA_QUIT_SECONDS"
    return
  fi
  for pid in "$@"; do
    age=$(_orvanta_started "$pid")
    [ -n "$age" ] || continue
    [ $((30 - age)) -le "$seconds" ] || seconds=$((30 - age))
  done
  printf '%s\n' "$seconds"
}

quit_running_orvanta() {
  local lock holder="" owner pid waiting deadline seconds
  local pids=()
  lock=$(_orvanta_lock_file)
  if _orvanta_lock_held "$lock"; then
    holder=$(_orvanta_lock_holder "$lock")
    _orvanta_alive "$holder" || holder=$(_orvanta_lock_taker "$lock")
    if ! _orvanta_is_mine "$holder"; then
      _orvanta_stranger_line "$lock" "$holder" >&2
      return 1
    fi
    pids+=("$holder")
  fi
  owner=$(_orvanta_bus_owner) || owner=""
  if [ -n "$owner" ] && [ "$owner" != "$holder" ] && _orvanta_is_mine "$owner"; then pids+=("$owner"); fi
  [ "${#pids[@]}" -gt 0 ] || return 0

  echo "run: asking the running Orvanta (process ${pids[*]}) to quit"
  seconds=$(_orvanta_quit_seconds "${pids[@]}")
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
