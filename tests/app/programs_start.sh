#!/bin/sh
# The two programs as a newcomer first meets them: --version names the version that the
# Windows version record carries, and the window program on a machine with no display to
# show it says so in one line and ends with status 1 (Qt alone would abort with a core dump).
# programs_start.sh WINDOW_PROGRAM SCANNER VERSION_RECORD
set -u
window="$1" scanner="$2" record="$3"
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

version=$(sed -n 's/^ *VALUE "ProductVersion", *"\(.*\)"$/\1/p' "$record")
[ -n "$version" ] || fail "no ProductVersion in $record"
for program in "$window" "$scanner"; do
  out=$("$program" --version 2>&1)
  status=$?
  [ "$status" -eq 0 ] && [ "$out" = "pagescour $version" ] ||
    fail "$program --version: exit $status, printed '$out', expected 'pagescour $version'"
done

# Each way a server has no display: none named, an empty name, a display nobody serves.
for display in unset "" ":4711"; do
  err=$(mktemp) out=$(mktemp)
  if [ "$display" = unset ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$window" >"$out" 2>"$err"
  else
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$window" >"$out" 2>"$err"
  fi
  status=$?
  shown="DISPLAY=$display"
  [ "$status" -eq 1 ] || fail "$shown: exit $status, expected 1"
  [ "$(wc -l <"$err")" -eq 1 ] || fail "$shown: stderr is not one line: $(cat "$err")"
  grep -q '没有可用的图形显示.*pagescour-cli --help' "$err" ||
    fail "$shown: stderr does not point to pagescour-cli --help: $(cat "$err")"
  [ ! -s "$out" ] || fail "$shown: stdout not empty: $(cat "$out")"
  rm -f "$err" "$out"
done

[ "$failures" -eq 0 ] && echo "programs start as a newcomer expects"
exit "$failures"
