#!/usr/bin/env bash
# scripts/setup installs the application's packages and the test packages and
# runs the fixture steps; scripts/setup --app installs only the application's
# packages and runs no fixture step. Runs the script from a copy of the tree,
# with dpkg-query, apt-get and sudo on PATH replaced by recorders (nothing is
# installed).
#
#   setup_app_only_test.sh <source tree>
set -uo pipefail
source_tree=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-setup-app.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

tree="$work/tree"
mkdir -p "$tree/scripts/setup.d" "$tree/scripts/packages/tests" "$tree/scripts/lib" "$work/bin"
cp "$source_tree/scripts/setup" "$tree/scripts/"
cp "$source_tree/scripts/lib/fetch.sh" "$tree/scripts/lib/"
printf '# the application\nrun-one run-two  # inline comment\n' >"$tree/scripts/packages/app.txt"
printf 'test-one\nrun-one\n' >"$tree/scripts/packages/tests/checks.txt"
printf '#!/bin/sh\ntouch "%s/fixture-step-ran"\n' "$work" >"$tree/scripts/setup.d/10-fixture"
chmod +x "$tree/scripts/setup.d/10-fixture"

# Nothing is installed; apt-get records what it is asked to install.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "$*" >>"%s/apt-get.calls"\n' "$work" >"$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

installed() {  # the packages of the last install call, sorted, on one line
  grep -E '(^| )install ' "$work/apt-get.calls" | tail -n1 | tr ' ' '\n' | grep -E '^(run|test)-' | sort | tr '\n' ' '
}

# setup --app: the application's lists only, no fixture step.
PATH="$work/bin:$PATH" "$tree/scripts/setup" --app >"$work/app.out" 2>&1 || fail "setup --app failed: $(cat "$work/app.out")"
[ "$(installed)" = "run-one run-two " ] || fail "setup --app installed: $(installed)"
[ ! -e "$work/fixture-step-ran" ] || fail "setup --app ran a fixture step"

# setup: every list, then the fixture steps.
: >"$work/apt-get.calls"
PATH="$work/bin:$PATH" "$tree/scripts/setup" >"$work/all.out" 2>&1 || fail "setup failed: $(cat "$work/all.out")"
[ "$(installed)" = "run-one run-two test-one " ] || fail "setup installed: $(installed)"
[ -e "$work/fixture-step-ran" ] || fail "setup did not run the fixture step"

# Anything else is refused.
status=0
PATH="$work/bin:$PATH" "$tree/scripts/setup" --tests >"$work/bad.out" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "an unknown option gave exit status $status"
grep -q "usage: scripts/setup \[--app\]" "$work/bad.out" || fail "no usage line for an unknown option"

[ "$failures" -eq 0 ] && echo "ok"
exit "$failures"
