#!/usr/bin/env bash
# When the face-model test fixture cannot be fetched, scripts/setup says which
# command failed, what it printed and what the user can do. Runs the set-up
# scripts from a copy of the tree (so nothing lands in the real cache), once
# with npm pointed at a registry address where nothing listens, once with no
# npm on PATH and an apt-get that cannot install it.
#
#   setup_fetch_failures_test.sh <source tree>
set -uo pipefail
source_tree=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-setup-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
ran=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_in <file> <text>: the output holds <text>.
expect_in() {
  grep -qF -- "$2" "$1" || fail "the output does not say \"$2\""
}

# A tree with the set-up script, no packages to install and only the fixture step.
make_tree() {
  local tree=$1
  mkdir -p "$tree/scripts/setup.d" "$tree/scripts/packages" "$tree/scripts/lib"
  cp "$source_tree/scripts/setup" "$tree/scripts/"
  cp "$source_tree/scripts/lib/fetch.sh" "$tree/scripts/lib/"
  cp "$source_tree/scripts/setup.d/40-face-model-fixture" "$tree/scripts/setup.d/"
  : >"$tree/scripts/packages/none.txt"
}

# 1. The registry cannot be reached.
if command -v npm >/dev/null 2>&1; then
  ran=$((ran + 1))
  tree="$work/unreachable"
  make_tree "$tree"
  mkdir -p "$work/home"
  : >"$work/npmrc"
  status=0
  HOME="$work/home" NPM_CONFIG_USERCONFIG="$work/npmrc" NPM_CONFIG_CACHE="$work/npm-cache" \
    NPM_CONFIG_REGISTRY=http://127.0.0.1:9/ NPM_CONFIG_FETCH_RETRIES=0 NPM_CONFIG_OFFLINE=false \
    "$tree/scripts/setup" >"$work/unreachable.out" 2>&1 || status=$?
  cat "$work/unreachable.out"
  [ "$status" -ne 0 ] || fail "setup succeeded without the fixture"
  out="$work/unreachable.out"
  expect_in "$out" "setup: this command failed (exit status"
  expect_in "$out" "npm pack --loglevel=error faceplugin-face-recognition-js@0.0.1"
  expect_in "$out" "ECONNREFUSED"                  # npm's own error
  expect_in "$out" "npm config get registry"       # what to check
  expect_in "$out" "$tree/.cache/fixtures/"        # where a copy fetched elsewhere goes
  expect_in "$out" "then run scripts/setup again"
  expect_in "$out" "setup: the step scripts/setup.d/40-face-model-fixture failed"
  [ ! -e "$tree/.cache/fixtures/faceplugin-face-recognition-js-0.0.1.tgz" ] || fail "a partial package was left behind"
else
  echo "skipped the unreachable-registry case: npm is not installed"
fi

# 2. No npm, and apt-get cannot install it.
ran=$((ran + 1))
tree="$work/no-npm"
make_tree "$tree"
bin="$work/bin"
mkdir -p "$bin"
for tool in bash env dirname basename id mkdir rm mktemp sha256sum tar cp mv cat head tail sed wc grep; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
cat >"$bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "E: Unable to locate package npm" >&2
exit 100
STUB
cat >"$bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
chmod +x "$bin/apt-get" "$bin/sudo"
status=0
PATH="$bin" "$tree/scripts/setup.d/40-face-model-fixture" >"$work/no-npm.out" 2>&1 || status=$?
cat "$work/no-npm.out"
[ "$status" -ne 0 ] || fail "the step succeeded without npm"
out="$work/no-npm.out"
expect_in "$out" "apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 npm"
expect_in "$out" "exit status 100"
expect_in "$out" "E: Unable to locate package npm"
expect_in "$out" "install npm yourself"
expect_in "$out" "npm pack faceplugin-face-recognition-js@0.0.1"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "$ran case(s) passed"
