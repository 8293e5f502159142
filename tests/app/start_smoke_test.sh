#!/usr/bin/env bash
# Starts the orvanta executable with fresh XDG folders and checks that it logs
# one start-up line, names its files and exits 0.
set -euo pipefail
exe=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

export XDG_STATE_HOME=$tmp/state XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
out=$("$exe")

log=$tmp/state/Orvanta/orvanta.log
[ -f "$log" ] || { echo "no log file at $log"; exit 1; }
[ "$(wc -l < "$log")" -eq 1 ] || { echo "expected one log line:"; cat "$log"; exit 1; }
grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z app started version=' "$log" \
  || { echo "unexpected log line:"; cat "$log"; exit 1; }
for expected in "$log" "$tmp/config/orvanta/defaults.json" "$tmp/data/Orvanta" "not built yet"; do
  grep -Fq -- "$expected" <<<"$out" || { echo "output does not mention $expected:"; echo "$out"; exit 1; }
done
grep -Fxq -- "$(cat "$log")" <<<"$out" || { echo "the log line was not echoed"; exit 1; }
echo "ok"
