#!/usr/bin/env bash
# Runs the PAM test program so that the throw-away users it creates for the
# pam_unix checks are removed however the run ends: a passing or failing run,
# a crash, or this script being interrupted or terminated. The program writes
# each user's name to the file named by ORVANTA_PAM_TEST_USERS before it
# creates the user; on the way out every listed user that exists is deleted.
# Only names of the test's own form (orvpam and digits) are ever deleted.
#
#   run_with_pam_users.sh <program> [arguments...]
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-pam-users.XXXXXX")
export ORVANTA_PAM_TEST_USERS="$work/users"
: >"$ORVANTA_PAM_TEST_USERS"
program=""

cleanup() {
  if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
    kill -TERM "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  fi
  local user
  while IFS= read -r user; do
    [[ "$user" =~ ^orvpam[0-9]+$ ]] || continue
    id -u "$user" >/dev/null 2>&1 || continue
    userdel "$user" >/dev/null 2>&1 || echo "run_with_pam_users: could not delete the test user $user" >&2
  done <"$ORVANTA_PAM_TEST_USERS"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# In the background, so that a signal to this script runs its trap at once
# rather than when the program ends.
"$@" &
program=$!
status=0
wait "$program" || status=$?
program=""
exit "$status"
