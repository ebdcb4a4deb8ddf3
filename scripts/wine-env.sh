# Sourced by the scripts that run Windows programs under Wine: the environment they share and
# the choice of Wine's loader for each architecture.
#
# /usr/bin/wine and the wineboot beside it pick the 32-bit loader whenever it is installed,
# and a machine that cannot execute 32-bit programs then fails every call with status 126.
# So each architecture gets its loader called directly, and whether this machine runs it is
# found out once, by running it.

# Wine takes its code page from the locale, which must exist on the machine: zh_CN.UTF-8 gives
# code page 936.
wine_use_chinese_locale() {
  if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -qx 'zh_CN.UTF-8 UTF-8' /etc/locale.gen ||
      echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
  fi
  unset LC_ALL LC_CTYPE
  export LANG=zh_CN.UTF-8
  export WINEDEBUG=-all
  # No Mono or Gecko: nothing may be fetched, and no program of ours needs them.
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

# The loader for programs of ARCHITECTURE (x86_64 or i686), and the prefix kind it boots.
wine_loader_of() {
  case "$1" in
    x86_64) echo /usr/lib/wine/wine64 ;;
    i686) echo /usr/lib/wine/wine ;;
    *) return 2 ;;
  esac
}
wine_prefix_arch_of() {
  case "$1" in
    x86_64) echo win64 ;;
    i686) echo win32 ;;
    *) return 2 ;;
  esac
}

# Runs ARCHITECTURE's loader once and says what came of it on stdout: "runs", "cannot" (the
# kernel will not execute it: status 126, "Exec format error"), or "broken: <what it said>".
wine_probe() {
  local loader output status=0
  loader="$(wine_loader_of "$1")"
  if [ ! -e "$loader" ]; then
    echo "broken: $loader is not installed"
    return
  fi
  output="$("$loader" --version 2>&1)" || status=$?
  if [ "$status" -eq 0 ]; then
    echo runs
  elif [ "$status" -eq 126 ]; then
    echo cannot
  else
    echo "broken: $loader --version ended with status $status: $output"
  fi
}

# Makes WINE the loader for ARCHITECTURE, for every Wine program started from here on
# (WINELOADER is what Wine starts its own helper processes with).
wine_select() {
  WINE="$(wine_loader_of "$1")"
  export WINELOADER="$WINE"
  export WINEARCH
  WINEARCH="$(wine_prefix_arch_of "$1")"
  # A name bash remembered from an earlier architecture would still point at the other loader.
  hash -r
}

# Runs one step of Wine's set-up, keeping its output to show should the step fail.
# wine_step "what it does" command...
wine_step() {
  local what="$1" log status=0
  shift
  log="$(mktemp)"
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "Wine: $what failed (exit $status): $*" >&2
    cat "$log" >&2
  fi
  rm -f "$log"
  return "$status"
}
