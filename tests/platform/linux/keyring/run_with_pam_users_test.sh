#!/usr/bin/env bash
# run_with_pam_users.sh deletes the throw-away users a PAM test program
# created, also when the program crashes before its own clean-up and when the
# wrapper is terminated while the program runs. A small stand-in program
# creates the user the way the PAM tests do. Needs root (useradd).
#
#   run_with_pam_users_test.sh <path of run_with_pam_users.sh>
set -uo pipefail
wrapper=$1
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v userdel >/dev/null; then
  echo "skipped: creating throw-away users needs root, useradd and userdel"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-pam-wrapper-test.XXXXXX")
users=()
cleanup() {
  for user in "${users[@]}"; do
    if id -u "$user" >/dev/null 2>&1; then userdel "$user" >/dev/null 2>&1; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The stand-in: lists and creates one user, says so in $work/<user>.ready,
# then does what $2 says: "crash" (SIGSEGV before any clean-up) or "hang".
cat >"$work/program" <<'PROGRAM'
#!/usr/bin/env bash
user=$1
echo "$user" >>"$ORVANTA_PAM_TEST_USERS"
useradd -M -N -s /usr/sbin/nologin "$user" || exit 3
touch "$(dirname "$0")/$user.ready"
case $2 in
  crash) kill -SEGV $$ ;;
  hang)
    sleep 60 &
    trap 'kill $! 2>/dev/null; exit 143' TERM
    wait
    ;;
esac
PROGRAM
chmod +x "$work/program"

new_user() {
  printf 'orvpam%s%06d' "$$" "$((RANDOM * 10 + ${#users[@]}))"
}

# 1. The program crashes after creating its user.
user=$(new_user)
users+=("$user")
status=0
"$wrapper" "$work/program" "$user" crash || status=$?
[ -e "$work/$user.ready" ] || fail "the crashing program did not create its user"
[ "$status" -eq $((128 + 11)) ] || fail "the wrapper did not pass on the crash (exit status $status)"
if id -u "$user" >/dev/null 2>&1; then fail "the crashed program's user $user is still there"; fi

# 2. The wrapper is terminated while the program runs.
user=$(new_user)
users+=("$user")
"$wrapper" "$work/program" "$user" hang &
wrapper_pid=$!
for _ in $(seq 200); do
  [ -e "$work/$user.ready" ] && break
  sleep 0.05
done
[ -e "$work/$user.ready" ] || fail "the hanging program did not create its user"
id -u "$user" >/dev/null 2>&1 || fail "the user $user was not there while the program ran"
kill -TERM "$wrapper_pid"
status=0
wait "$wrapper_pid" || status=$?
[ "$status" -eq 143 ] || fail "the terminated wrapper ended with exit status $status"
if id -u "$user" >/dev/null 2>&1; then fail "the terminated run's user $user is still there"; fi
if pgrep -f "$work/program $user" >/dev/null; then fail "the program outlived the terminated wrapper"; fi

# 3. Only names of the test's own form are deleted, even when listed.
other="orvkeep$$"
users+=("$other")
useradd -M -N -s /usr/sbin/nologin "$other" || fail "could not create $other"
status=0
"$wrapper" bash -c "echo $other >>\"\$ORVANTA_PAM_TEST_USERS\"" || status=$?
[ "$status" -eq 0 ] || fail "the wrapper failed a passing program (exit status $status)"
id -u "$other" >/dev/null 2>&1 || fail "the wrapper deleted $other, which is not a test user's name"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all users deleted"
