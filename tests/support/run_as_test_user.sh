#!/usr/bin/env bash
# Runs a test command as a throw-away normal user when it is started as root,
# so that what the real program does for its user (its lock file, data and
# settings folders, its autostart entry, its keyring, the /proc files of its
# own processes) is checked as a user meets it and not with root's rights.
# Started by any other user it just runs the command.
#
#   run_as_test_user.sh [--program FILE] [--copy PATH]... [--output FILE]... [--] <command> [arguments...]
#
# As root it creates a user (orvtest and this script's process ID) and a work
# folder under /tmp of mode 755 that holds the user's home and copies of what
# the user's side needs, since the checkout may lie in a folder that only
# root may enter (a home folder of mode 0700):
#   - tests/, scripts/ and resources/ of this checkout;
#   - --program FILE: the program in a prefix of its own (bin/<its name>),
#     with this checkout's resources as the prefix's share/orvanta, where the
#     program looks for them;
#   - --copy PATH: a file or folder (fixtures, clips, models);
#   - --output FILE: a file the command writes; it is copied to FILE on the
#     way out.
# Each argument that names one of these, or lies inside the checkout or a
# copied folder, names the copy instead; the checkout itself names the copy
# of the checkout. The command runs in that copy, with HOME in the work
# folder and TMPDIR inside it, and without root's session bus, runtime
# folder, XDG folders and display; the rest of the environment is kept. The
# wrappers it runs (run_with_xvfb.sh, run_with_session_buses.sh,
# run_with_keyring.sh) start their own X servers, buses and keyring as that
# user.
#
# The user, everything it runs, and the work folder are removed on every way
# out (the command's end, a failure, SIGHUP, SIGINT, SIGTERM); a user left by
# a run that was killed outright is removed by the next run. Exits with the
# command's status.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
root_real=$(cd "$root" && pwd -P)

program="" copies=() outputs=()
while [ "$#" -gt 0 ]; do
  case $1 in
    --program) program=$2; shift 2 ;;
    --copy) copies+=("$2"); shift 2 ;;
    --output) outputs+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ "$#" -eq 0 ]; then
  echo "usage: run_as_test_user.sh [--program FILE] [--copy PATH]... [--output FILE]... [--] <command> [arguments...]" >&2
  exit 2
fi

if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
. "$root/tests/support/process_group.sh"

for tool in useradd userdel runuser setsid; do
  command -v "$tool" >/dev/null 2>&1 || { echo "run_as_test_user: $tool is missing" >&2; exit 1; }
done

# user_processes <uid>: the processes that run as that user.
user_processes() {
  local status key real _
  for status in /proc/[0-9]*/status; do
    while read -r key real _; do
      if [ "$key" = Uid: ]; then
        [ "$real" = "$1" ] && { status=${status#/proc/}; echo "${status%/status}"; }
        break
      fi
    done 2>/dev/null <"$status"
  done
}

# remove_user <name>: ends what the user still runs, deletes the user and
# the files it left in the shared temporary folders (an X server's lock and
# socket).
remove_user() {
  local uid pid
  uid=$(id -u "$1" 2>/dev/null) || return 0
  for pid in $(user_processes "$uid"); do kill -KILL "$pid" 2>/dev/null; done
  for _ in $(seq 50); do
    [ -z "$(user_processes "$uid")" ] && break
    sleep 0.1
  done
  find /tmp /tmp/.X11-unix /dev/shm -maxdepth 1 -uid "$uid" ! -type d -delete 2>/dev/null
  userdel "$1" >/dev/null 2>&1 || echo "run_as_test_user: could not delete the test user $1" >&2
}

# A user of an earlier run that was killed outright (its wrapper, whose
# process ID is in the name, is gone), with its work folder.
while IFS=: read -r name _ _ _ _ home _; do
  [[ $name =~ ^orvtest([0-9]+)$ ]] || continue
  if [ "${BASH_REMATCH[1]}" != $$ ] && tr '\0' ' ' <"/proc/${BASH_REMATCH[1]}/cmdline" 2>/dev/null | grep -q run_as_test_user; then
    continue
  fi
  remove_user "$name"
  case $home in /tmp/orvanta-user.*/home) rm -rf "${home%/home}" ;; esac
done </etc/passwd

work=$(mktemp -d /tmp/orvanta-user.XXXXXX)
chmod 755 "$work"
user="orvtest$$"
session=""
status=0

cleanup() {
  local i made
  if [ -n "$session" ]; then
    # The user's side runs in a process group of its own: all of it goes.
    end_process_group "$session"
  fi
  remove_user "$user"
  for i in "${!outputs[@]}"; do
    made="$work/out/$i/$(basename "${outputs[$i]}")"
    [ -f "$made" ] || continue
    mkdir -p "$(dirname "${outputs[$i]}")" && cp "$made" "${outputs[$i]}"
  done
  rm -rf "$work"
}
trap 'cleanup; exit "$status"' EXIT
trap 'status=129; exit' HUP
trap 'status=130; exit' INT
trap 'status=143; exit' TERM

useradd -M -N -d "$work/home" -s /bin/bash "$user" || { echo "run_as_test_user: useradd failed" >&2; status=1; exit; }
mkdir -p "$work/home" "$work/tmp" "$work/tree" "$work/copies" "$work/out"
chown "$user" "$work/home" "$work/tmp"
chmod 700 "$work/home" "$work/tmp"
# The folder of X servers' sockets, as the system makes it (an X server that
# made it would leave it to the user).
[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix

# The copies, and what each argument that names an original names instead.
froms=() tos=()
map() { froms+=("$1"); tos+=("$2"); }
for part in tests scripts resources; do
  cp -r "$root/$part" "$work/tree/" || { status=1; exit; }
done
if [ -n "$program" ]; then
  mkdir -p "$work/prefix/bin" "$work/prefix/share/orvanta"
  cp "$program" "$work/prefix/bin/" || { status=1; exit; }
  cp -r "$root/resources/." "$work/prefix/share/orvanta/" || { status=1; exit; }
  map "$program" "$work/prefix/bin/$(basename "$program")"
fi
for i in "${!copies[@]}"; do
  mkdir -p "$work/copies/$i"
  cp -rL "${copies[$i]}" "$work/copies/$i/" || { status=1; exit; }
  map "${copies[$i]}" "$work/copies/$i/$(basename "${copies[$i]}")"
done
for i in "${!outputs[@]}"; do
  mkdir -p "$work/out/$i"
  chown "$user" "$work/out/$i"
  map "${outputs[$i]}" "$work/out/$i/$(basename "${outputs[$i]}")"
done
for part in tests scripts resources; do
  map "$root/$part" "$work/tree/$part"
  map "$root_real/$part" "$work/tree/$part"
done
map "$root" "$work/tree"
map "$root_real" "$work/tree"
chmod -R a+rX "$work/tree" "$work/copies" "$work/prefix" 2>/dev/null

# translated <argument>: the argument, naming the copy where it names an original.
translated() {
  local i
  for i in "${!froms[@]}"; do
    if [ "$1" = "${froms[$i]}" ]; then
      printf '%s\n' "${tos[$i]}"
      return
    fi
    # Only folders are mapped below themselves (the checkout's parts, copied folders).
    if [ "${1#"${froms[$i]}"/}" != "$1" ] && [ -d "${froms[$i]}" ]; then
      printf '%s\n' "${tos[$i]}/${1#"${froms[$i]}"/}"
      return
    fi
  done
  printf '%s\n' "$1"
}
command=()
for argument in "$@"; do command+=("$(translated "$argument")"); done

# The user's side, in a process group of its own, in the background so that
# a signal to this script runs its trap at once.
setsid runuser -u "$user" -- env -C "$work/tree" \
  -u DBUS_SESSION_BUS_ADDRESS -u DBUS_SYSTEM_BUS_ADDRESS -u XDG_RUNTIME_DIR -u XDG_SESSION_ID \
  -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME \
  -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u OLDPWD \
  HOME="$work/home" USER="$user" LOGNAME="$user" TMPDIR="$work/tmp" PWD="$work/tree" \
  "${command[@]}" &
session=$!
wait "$session" || status=$?
session=""
exit
