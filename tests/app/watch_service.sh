#!/bin/sh
# The watch service as the package installs it: its unit passes systemd-analyze verify, names
# the script where the package puts it, and the script hands every code file and every listed
# folder to the watcher, whatever characters the folder names hold.
#   watch_service.sh BUILD_DIR PAGESCOUR_CLI
set -eu
build=$1
cli=$2
work=$(mktemp -d)
watcher=
cleanup() {
  [ -z "$watcher" ] || kill -KILL "$watcher" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr --component watch-service >/dev/null
unit="$work/stage/usr/lib/systemd/system/pagescour-watch.service"
script=$(sed -n 's/^ExecStart=//p' "$unit")
[ -x "$work/stage$script" ] || fail "ExecStart=$script is not what the package installs"
# verify checks that the command exists: the unit as it stands, pointed into the stage.
sed "s#^ExecStart=#ExecStart=$work/stage#" "$unit" >"$work/pagescour-watch.service"
systemd-analyze verify "$work/pagescour-watch.service" >"$work/verify.out" 2>&1 ||
  { cat "$work/verify.out" >&2; fail "systemd-analyze verify"; }
# It warns of unknown keys and still succeeds: a warning is a failure here.
[ ! -s "$work/verify.out" ] || { cat "$work/verify.out" >&2; fail "systemd-analyze warned"; }
echo "systemd-analyze verify: no complaint"

code='<script src=http://bad.example/x.js></script>'
mkdir -p "$work/codes" "$work/home"
printf '%s' "$code" >"$work/codes/campaign"
printf 'not a code' >"$work/codes/campaign~"
# Folder names a shell would split, glob, run or take for an option.
set -- "$work/site with  spaces" "$work/-dash" "$work/\$(touch $work/ran)" "$work/*" \
  "$work/tab	name"
{
  echo "# the sites"
  echo
  for folder in "$@"; do printf '%s\n' "$folder"; done
} >"$work/watch-folders"
for folder in "$@"; do
  mkdir -p -- "$folder"
  printf '<html>%s</html>' "$code" >"$folder/index.htm"
done
mkdir -p "$work/unlisted"
printf '<html>%s</html>' "$code" >"$work/unlisted/index.htm"

PAGESCOUR_CODES="$work/codes" PAGESCOUR_WATCH_FOLDERS="$work/watch-folders" \
  PAGESCOUR_CLI="$cli" HOME="$work/home" \
  "$work/stage$script" >"$work/out" 2>"$work/err" &
watcher=$!
clean() {
  for folder in "$@"; do
    [ "$(cat "$folder/index.htm")" = '<html></html>' ] || return 1
  done
}
tries=0
until clean "$@"; do
  tries=$((tries + 1))
  [ $tries -lt 1200 ] || fail "pages not cleaned: $(cat "$work/err")"
  sleep 0.1
done
# And a page written once the scan is over.
printf '<html>%s</html>' "$code" >"$work/-dash/late.htm"
tries=0
until [ "$(cat "$work/-dash/late.htm")" = '<html></html>' ]; do
  tries=$((tries + 1))
  [ $tries -lt 1200 ] || fail "late page not cleaned: $(cat "$work/err")"
  sleep 0.1
done
kill -TERM "$watcher"
status=0
wait "$watcher" || status=$?
watcher=
[ "$status" -eq 143 ] || fail "exit status $status, not 143: $(cat "$work/err")"
[ ! -e "$work/ran" ] || fail "a folder name was run by a shell"
[ "$(cat "$work/unlisted/index.htm")" = "<html>$code</html>" ] || fail "an unlisted folder changed"
tail -n 1 "$work/out" | grep -qx '感染：6 清除：6 失败：0' || fail "counts: $(tail -n 1 "$work/out")"
[ -f "$work/home/!pagescour$work/-dash/index.htm.rename" ] || fail "no backup made"
echo "pagescour-watch: every listed folder watched, names passed whole, status 143"
