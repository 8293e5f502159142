#!/usr/bin/env bash
# scripts/fetch-model FILE puts the checked model into the tree's
# resources/models/ and, where Orvanta is installed, beside the installed
# program, where it reads its resources; a FILE that cannot be the model is
# refused with one line that says why, and nothing is placed. Runs a copy of
# the script whose expected digest is the stand-in model's (the real model
# cannot be fetched here), or the refused file's own where the case is about
# what comes after the digest, with a home folder of its own.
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

# make_case <name> [digest]: a tree with only the script, expecting the
# stand-in's digest (or the one given); a fresh home.
make_case() {
  local name=$1 expected=${2:-$digest}
  tree="$work/$name/tree" home="$work/$name/home"
  mkdir -p "$tree/scripts" "$home"
  sed "s/^source_digest=.*/source_digest=$expected/" "$source_tree/scripts/fetch-model" >"$tree/scripts/fetch-model"
  chmod +x "$tree/scripts/fetch-model"
  grep -q "^source_digest=$expected$" "$tree/scripts/fetch-model" || fail "$name: the digest line was not replaced"
}

# A FIFO given as the file must not hold the script: a generous limit.
run_fetch() {
  local out=$1
  shift
  status=0
  HOME="$home" timeout 30 "$tree/scripts/fetch-model" "$@" >"$out" 2>&1 || status=$?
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

# 5. A file that cannot be the model: refused with one line that says why,
#    no traceback, a status other than 0, and nothing placed anywhere.
#    refused <name> <file> <digest expected, or ""> <the line, as an extended regular expression>
refused() {
  local name=$1 file=$2 expected=$3 line=$4
  make_case "refused_$name" "$expected"
  mkdir -p "$home/.local/bin"
  printf '#!/bin/sh\n' >"$home/.local/bin/orvanta"
  chmod +x "$home/.local/bin/orvanta"
  run_fetch "$work/refused_$name.out" "$file" >/dev/null
  [ "$status" -ne 0 ] || fail "$name: exit status 0"
  [ "$status" -ne 124 ] || fail "$name: the script was still running after 30 s"
  [ "$(wc -l <"$work/refused_$name.out")" -eq 1 ] && grep -qxE -- "$line" "$work/refused_$name.out" \
    || { fail "$name: the output is not the one line expected"; cat "$work/refused_$name.out"; }
  [ ! -e "$tree/resources/models/SFace.onnx" ] || fail "$name: the tree got a model"
  [ ! -e "$home/.local/share/orvanta/models/SFace.onnx" ] || fail "$name: the installed program got a model"
}
# The regular expression that matches `text` itself.
literally() { printf '%s' "$1" | sed 's/[][\.*^$(){}+?|/]/\\&/g'; }

printf 'not a model' >"$work/wrong.onnx"
mkdir "$work/folder"
mkfifo "$work/pipe.onnx"
ln -s "$work/absent.onnx" "$work/dangling.onnx"
refused wrong_file "$work/wrong.onnx" "" \
  "$(literally "fetch-model: $work/wrong.onnx is not the expected face_recognition_sface_2021dec.onnx (SHA-256 differs)")"
refused missing "$work/absent.onnx" "" "$(literally "fetch-model: $work/absent.onnx: no such file")"
refused dangling_link "$work/dangling.onnx" "" "$(literally "fetch-model: $work/dangling.onnx is a link to nothing")"
refused folder "$work/folder" "" \
  "$(literally "fetch-model: $work/folder is a folder; give the model file face_recognition_sface_2021dec.onnx itself")"
refused fifo "$work/pipe.onnx" "" "$(literally "fetch-model: $work/pipe.onnx is not a regular file")"
# Past the digest (the copy expects the file's own): no ONNX model at all, and
# a valid one with a layer OpenCV does not have.
refused not_onnx "$work/wrong.onnx" "$(sha256sum "$work/wrong.onnx" | cut -d' ' -f1)" \
  "$(literally "fetch-model: $work/wrong.onnx is not a model onnx can use: ").+"
if /usr/bin/python3 -c 'import cv2, numpy' 2>/dev/null; then
  /usr/bin/python3 - "$work/unloadable.onnx" <<'PY'
import sys

import onnx
from onnx import TensorProto, helper

image = helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, 112, 112])
values = helper.make_tensor_value_info("values", TensorProto.FLOAT, [1])
graph = helper.make_graph([helper.make_node("Det", ["image"], ["values"])], "unloadable", [image], [values])
onnx.save(helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)]), sys.argv[1])
PY
  refused opencv_cannot_load "$work/unloadable.onnx" "$(sha256sum "$work/unloadable.onnx" | cut -d' ' -f1)" \
    'fetch-model: OpenCV [0-9.]+ cannot load the model: .*"Det"'
else
  echo "python3-opencv is missing: the case of a model OpenCV cannot load is left out"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "ok"
