#!/usr/bin/env bash
# scripts/fetch-model FILE puts the checked model into the tree's
# resources/models/ and, where Orvanta is installed, beside the installed
# program, where it reads its resources. Runs a copy of the script whose
# expected digest is the stand-in model's (the real model cannot be fetched
# here), with a home folder of its own.
#
#   fetch_model_test.sh <source tree> <stand-in SFace.onnx>
set -uo pipefail
source_tree=$1
model=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-fetch-model-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

[ -s "$model" ] || { echo "FAIL: the stand-in model $model is missing (build the default preset first)"; exit 1; }
/usr/bin/python3 -c 'import onnx' 2>/dev/null || { echo "SKIP: python3-onnx is missing"; exit 77; }
digest=$(sha256sum "$model" | cut -d' ' -f1)

# A tree with only the script, expecting the stand-in's digest; a fresh home.
make_case() {
  local name=$1
  tree="$work/$name/tree" home="$work/$name/home"
  mkdir -p "$tree/scripts" "$home"
  sed "s/^source_digest=.*/source_digest=$digest/" "$source_tree/scripts/fetch-model" >"$tree/scripts/fetch-model"
  chmod +x "$tree/scripts/fetch-model"
  grep -q "^source_digest=$digest$" "$tree/scripts/fetch-model" || fail "$name: the digest line was not replaced"
}

run_fetch() {
  local out=$1
  shift
  status=0
  HOME="$home" "$tree/scripts/fetch-model" "$@" >"$out" 2>&1 || status=$?
  cat "$out"
}

same_model() {
  [ -s "$1" ] || { fail "$1 was not written"; return; }
  cmp -s "$1" "$tree/resources/models/SFace.onnx" || fail "$1 differs from the tree's model"
}

# 1. Not installed yet: the tree gets the model, and the script says that the
#    install brings it along.
make_case not_installed
run_fetch "$work/1.out" "$model"
[ "$status" -eq 0 ] || fail "not installed: exit status $status"
[ -s "$tree/resources/models/SFace.onnx" ] || fail "not installed: the tree has no model"
grep -qF "scripts/run installs the model with it" "$work/1.out" || fail "not installed: the output does not say how it gets installed"
[ ! -e "$home/.local/share/orvanta" ] || fail "not installed: a resource folder was made for a program that is not there"

# 2. Installed into ~/.local (the app preset's prefix): the installed program's
#    resources get the same model, and the output names where.
make_case installed
mkdir -p "$home/.local/bin" "$home/.local/share/orvanta"
printf '#!/bin/sh\n' >"$home/.local/bin/orvanta"
chmod +x "$home/.local/bin/orvanta"
run_fetch "$work/2.out" "$model"
[ "$status" -eq 0 ] || fail "installed: exit status $status"
same_model "$home/.local/share/orvanta/models/SFace.onnx"
grep -qF "$home/.local/share/orvanta/models/SFace.onnx" "$work/2.out" || fail "installed: the output does not name the installed model"

# 3. Installed into the prefix that build/app was configured with.
make_case other_prefix
mkdir -p "$tree/build/app" "$work/other_prefix/opt/bin"
echo "CMAKE_INSTALL_PREFIX:PATH=$work/other_prefix/opt" >"$tree/build/app/CMakeCache.txt"
printf '#!/bin/sh\n' >"$work/other_prefix/opt/bin/orvanta"
chmod +x "$work/other_prefix/opt/bin/orvanta"
run_fetch "$work/3.out" "$model"
[ "$status" -eq 0 ] || fail "other prefix: exit status $status"
same_model "$work/other_prefix/opt/share/orvanta/models/SFace.onnx"
[ ! -e "$home/.local/share/orvanta/models" ] || fail "other prefix: the model went to ~/.local too"

# 4. The model already in the tree but not beside an installed program (placed
#    before the install moved, say): a run without a file copies it there.
make_case tree_only
mkdir -p "$tree/resources/models" "$home/.local/bin"
cp "$model" "$tree/resources/models/SFace.onnx"
printf '#!/bin/sh\n' >"$home/.local/bin/orvanta"
chmod +x "$home/.local/bin/orvanta"
run_fetch "$work/4.out"
[ "$status" -eq 0 ] || fail "tree only: exit status $status"
same_model "$home/.local/share/orvanta/models/SFace.onnx"

# 5. A file that is not the expected model: refused, nothing placed anywhere.
make_case wrong_file
mkdir -p "$home/.local/bin"
printf '#!/bin/sh\n' >"$home/.local/bin/orvanta"
chmod +x "$home/.local/bin/orvanta"
printf 'not a model' >"$work/wrong.onnx"
run_fetch "$work/5.out" "$work/wrong.onnx"
[ "$status" -ne 0 ] || fail "wrong file: exit status 0"
grep -qF "SHA-256 differs" "$work/5.out" || fail "wrong file: the output does not say why"
[ ! -e "$tree/resources/models/SFace.onnx" ] || fail "wrong file: the tree got a model"
[ ! -e "$home/.local/share/orvanta/models/SFace.onnx" ] || fail "wrong file: the installed program got a model"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "ok"
