#!/usr/bin/env bash
# A Wine prefix and an Xvfb display for the end-to-end tests and the demo.
#
# As a command (what ctest runs):
#   wine_env.sh start <state-dir> <WIDTHxHEIGHT> <exe> [<dpi>]
#                                                        fresh prefix + Xvfb of that size, the
#                                                        screen at <dpi> pixels per inch (96)
#   wine_env.sh run   <state-dir> <exe> [args...]        run a Windows program there
#   wine_env.sh stop  <state-dir>                        stop exactly what start started
# <exe> at start only tells which Wine to use: a 32-bit program gets a win32 prefix and
# `wine`, a 64-bit one a win64 prefix and wine64.
#
# Sourced (scripts/demo.sh): the functions wine_env_prefix, wine_env_xvfb, wine_env_load,
# wine_env_stop and wine_env_run do the same steps one by one.
#
# Everything started is recorded in <state-dir>/env (prefix, display, Xvfb pid), and only
# that is stopped: the Xvfb by its pid, the Wine processes by `wineserver -k` of the prefix.

# Quiet Wine, and no Mono/Gecko install prompts in a fresh prefix.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

wine_env_die() {
  echo "wine_env: $*" >&2
  return 1
}

# The PE machine of a Windows program: i386 or x86_64.
wine_env_machine() {
  local exe=$1 pe machine
  [ -f "$exe" ] || { wine_env_die "no such program: $exe"; return 1; }
  pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$exe" | tr -d ' ')
  case "$machine" in
    014c) echo i386 ;;
    8664) echo x86_64 ;;
    *) wine_env_die "$exe is not a 32-bit or 64-bit x86 Windows program (machine $machine)" ;;
  esac
}

# The Wine loader and prefix architecture for a program of that machine, checked to run.
wine_env_pick_loader() {
  local machine=$1 loader arch
  if [ "$machine" = i386 ]; then
    loader=$(command -v wine || true)
    arch=win32
  else
    loader=$(command -v wine64 || true)
    [ -n "$loader" ] || [ ! -x /usr/lib/wine/wine64 ] || loader=/usr/lib/wine/wine64
    arch=win64
  fi
  [ -n "$loader" ] || { wine_env_die "no Wine for $machine programs (install wine and wine32:i386)"; return 1; }
  if ! "$loader" --version >/dev/null 2>&1; then
    wine_env_die "$loader cannot run here. For 32-bit programs this machine must run 32-bit Linux" \
      "programs (wine32:i386); some virtual machines cannot (\"Exec format error\")."
    return 1
  fi
  WINE_LOADER=$loader
  WINEARCH=$arch
}

# wine_env_prefix <state-dir> <exe> [<dpi>]: a fresh prefix at <state-dir>/prefix, its screen
# at <dpi> pixels per inch.
wine_env_prefix() {
  local state=$1 exe=$2 dpi=${3:-96} machine
  machine=$(wine_env_machine "$exe") || return 1
  wine_env_pick_loader "$machine" || return 1
  mkdir -p "$state"
  state=$(cd "$state" && pwd)
  rm -rf "$state/prefix"
  {
    echo "WINE_LOADER='$WINE_LOADER'"
    echo "WINEARCH='$WINEARCH'"
    echo "WINEPREFIX='$state/prefix'"
  } >>"$state/env"
  wine_env_load "$state"
  # Output to a file: wineserver inherits it and outlives this command.
  if ! "$WINE_LOADER" wineboot -i >"$state/wineboot.log" 2>&1; then
    wine_env_die "wineboot failed, see $state/wineboot.log"
    return 1
  fi
  # Wine links Documents, Desktop and the like to the Linux user's home folder. The cases
  # write a game profile into Documents, which must stay inside the prefix: real folders.
  local link
  for link in "$state/prefix/drive_c/users/"*/*; do
    if [ -L "$link" ]; then
      rm -f "$link" && mkdir -p "$link"
    fi
  done
  # Wine takes the density from the user's desktop settings, read by each program as it
  # starts; set before any program that stays (the persistent server's) comes up.
  if [ "$dpi" != 96 ] && ! "$WINE_LOADER" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
      /d "$dpi" /f >>"$state/wineboot.log" 2>&1; then
    wine_env_die "cannot set the density to $dpi, see $state/wineboot.log"
    return 1
  fi
  # Let wineboot's short-lived server go, then keep a persistent one.
  "$(wine_env_server_program)" -w >/dev/null 2>&1 || true
  wine_env_server "$state"
}

wine_env_server_program() {
  local server
  server=$(dirname "$WINE_LOADER")/wineserver
  [ -x "$server" ] || server=$(command -v wineserver)
  echo "$server"
}

# Keeps one wineserver for the prefix running between programs, and with it Wine's own
# background programs (services.exe, winedevice.exe, ...), so each test does not pay for
# their start. They are started here with output to a log: whatever output they inherit
# stays open as long as they live, and a pipe held open would make ctest wait forever.
wine_env_server() {
  local state=$1
  if ! WINEPREFIX=$WINEPREFIX "$(wine_env_server_program)" -p </dev/null >>"$state/wineserver.log" 2>&1; then
    return 0  # one is running already
  fi
  "$WINE_LOADER" cmd /c exit </dev/null >>"$state/wineserver.log" 2>&1 || true
}

# wine_env_xvfb <state-dir> <WIDTHxHEIGHT> [<dpi>]: an Xvfb on a free display, recorded by pid.
wine_env_xvfb() {
  local state=$1 size=$2 dpi=${3:-96} pid display=""
  mkdir -p "$state"
  state=$(cd "$state" && pwd)
  command -v Xvfb >/dev/null || { wine_env_die "Xvfb is not installed"; return 1; }
  rm -f "$state/display"
  setsid Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -dpi "$dpi" \
    3>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 &
  pid=$!
  echo "XVFB_PID=$pid" >>"$state/env"
  local tries=0
  while [ $tries -lt 200 ]; do
    # The file may not be there yet: Xvfb's shell makes it as it starts. Under the caller's
    # `set -e` (demo.sh) that first failed read must not end the script.
    display=$(tr -d '[:space:]' 2>/dev/null <"$state/display" || true)
    [ -n "$display" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
    tries=$((tries + 1))
  done
  if [ -z "$display" ]; then
    wine_env_die "Xvfb did not start, see $state/xvfb.log"
    return 1
  fi
  echo "DISPLAY=:$display" >>"$state/env"
  export DISPLAY=:$display
}

# wine_env_load <state-dir>: the recorded environment, exported.
wine_env_load() {
  local state=$1
  [ -f "$state/env" ] || { wine_env_die "no environment recorded in $state"; return 1; }
  # shellcheck disable=SC1091
  . "$state/env"
  export WINE_LOADER WINEARCH WINEPREFIX
  [ -z "${DISPLAY:-}" ] || export DISPLAY
}

# wine_env_run <state-dir> <exe> [args...]
wine_env_run() {
  local state=$1
  shift
  wine_env_load "$state" || return 1
  # The persistent server may have gone (a crash, a manual -k): start it again first.
  wine_env_server "$state"
  # Output goes through a file for the same reason as above: a program this one starts
  # (or the wineserver holding its handles) must never keep the caller's pipe open.
  local out rc=0
  out=$(mktemp "$state/run.XXXXXX")
  "$WINE_LOADER" "$@" </dev/null >"$out" 2>&1 || rc=$?
  cat "$out"
  rm -f "$out"
  return $rc
}

# wine_env_stop <state-dir>: stops the prefix's Wine processes and the recorded Xvfb.
wine_env_stop() {
  local state=$1
  [ -f "$state/env" ] || return 0
  local XVFB_PID="" WINEPREFIX="" WINE_LOADER=""
  # shellcheck disable=SC1091
  . "$state/env"
  if [ -n "$WINEPREFIX" ] && [ -d "$WINEPREFIX" ]; then
    local server
    server=$(wine_env_server_program)
    WINEPREFIX=$WINEPREFIX "$server" -k >/dev/null 2>&1 || true
    WINEPREFIX=$WINEPREFIX "$server" -w >/dev/null 2>&1 || true
  fi
  local cmdline=""
  [ -z "$XVFB_PID" ] || cmdline=$(tr '\0' ' ' <"/proc/$XVFB_PID/cmdline" 2>/dev/null || true)
  if [[ "$cmdline" == Xvfb\ * ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    local tries=0
    while kill -0 "$XVFB_PID" 2>/dev/null && [ $tries -lt 100 ]; do
      sleep 0.05
      tries=$((tries + 1))
    done
  fi
  rm -f "$state/env"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  command=${1:-}
  case "$command" in
    start)
      [ $# -eq 4 ] || [ $# -eq 5 ] || { echo "usage: $0 start <state-dir> <WIDTHxHEIGHT> <exe> [<dpi>]" >&2; exit 2; }
      state=$2
      dpi=${5:-96}
      case "$dpi" in
        ''|*[!0-9]*) echo "wine_env: the density must be a number of pixels per inch, not '$dpi'" >&2; exit 2 ;;
      esac
      wine_env_stop "$state"
      rm -f "$state/env"
      wine_env_xvfb "$state" "$3" "$dpi" || { wine_env_stop "$state"; exit 1; }
      wine_env_prefix "$state" "$4" "$dpi" || { wine_env_stop "$state"; exit 1; }
      echo "wine_env: prefix $WINEPREFIX ($WINEARCH), display $DISPLAY ($3, $dpi dpi)"
      ;;
    run)
      [ $# -ge 3 ] || { echo "usage: $0 run <state-dir> <exe> [args...]" >&2; exit 2; }
      state=$2
      shift 2
      wine_env_run "$state" "$@"
      ;;
    stop)
      [ $# -eq 2 ] || { echo "usage: $0 stop <state-dir>" >&2; exit 2; }
      wine_env_stop "$2"
      rm -rf "$2/prefix"
      ;;
    *)
      echo "usage: $0 start|run|stop <state-dir> ..." >&2
      exit 2
      ;;
  esac
fi
