# Sourced by the set-up scripts: runs a step that fetches or installs
# something and, when it fails, says which command failed, what it printed and
# what the user can do about it, instead of stopping without a word.
#
#   source "$root/scripts/lib/fetch.sh"
#   fetch_or_explain "check the network, then run scripts/setup again" \
#     apt-get download kphotoalbum || exit 1
#
# fetch_or_explain keeps the command's output and shows it only when the
# command fails; fetch_or_explain_live lets it through as it comes (for long
# installs) and, on failure, points at it. Both return the command's status.

# _fetch_explain <status> <advice> <output file or ""> <command...>
_fetch_explain() {
  local status=$1 advice=$2 output=$3
  shift 3
  {
    printf 'setup: this command failed (exit status %s):\n ' "$status"
    printf ' %q' "$@"
    printf '\n'
    if [ -z "$output" ]; then
      echo "setup: its error is printed above."
    elif [ -s "$output" ]; then
      echo "setup: it said:"
      local lines
      lines=$(wc -l <"$output")
      if [ "$lines" -le 40 ]; then
        sed 's/^/    /' "$output"
      else
        head -n 12 "$output" | sed 's/^/    /'
        echo "    [... $((lines - 32)) more lines ...]"
        tail -n 20 "$output" | sed 's/^/    /'
      fi
    else
      echo "setup: it printed nothing."
    fi
    echo "setup: what you can do: $advice"
  } >&2
}

# fetch_or_explain <advice> <command...>
fetch_or_explain() {
  local advice=$1
  shift
  local output status=0
  output=$(mktemp "${TMPDIR:-/tmp}/orvanta-setup.XXXXXX")
  "$@" >"$output" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    _fetch_explain "$status" "$advice" "$output" "$@"
  fi
  rm -f "$output"
  return "$status"
}

# fetch_or_explain_live <advice> <command...>
fetch_or_explain_live() {
  local advice=$1
  shift
  local status=0
  "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    _fetch_explain "$status" "$advice" "" "$@"
  fi
  return "$status"
}
