# shellcheck shell=bash
# Sourced by the scripts that run a side of a test in a process group of its
# own (setsid) and must end all of it on the way out.
#
#   . "$root/tests/support/process_group.sh"
#   end_process_group "$session"

# end_process_group <leader>: SIGTERM to the whole group, SIGKILL to what is
# left of it after 10 seconds, and the leader reaped.
end_process_group() {
  kill -TERM -- "-$1" 2>/dev/null
  local deadline=$((SECONDS + 10))
  while kill -0 -- "-$1" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  kill -KILL -- "-$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
