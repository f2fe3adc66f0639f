#!/usr/bin/env bash
# Shows Varnhold at work without the game: builds Varnhold.exe, makes a fresh Wine prefix
# with a stand-in game in "C:\Demo Game" (small programs that only write down how they were
# started), registers that folder as the game's install folder, starts Varnhold.exe and,
# once a tile is clicked, prints what the "game" received.
#
# With no $DISPLAY it runs on a virtual display (Xvfb) and clicks the stock game's tile by
# itself; set VARNHOLD_DEMO_WAIT=1 to wait for your own clicks there instead (watch and click
# with a VNC viewer, e.g. `x11vnc -display :N`). Needs the tools of scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# shellcheck source=../tests/e2e/wine_env.sh
. tests/e2e/wine_env.sh

echo "demo: building Varnhold.exe (cmake preset win32)"
. scripts/build_for_wine.sh
build_for_wine --quiet
build=$WINE_BUILD
launcher=$build/app/Varnhold.exe
driver=$build/tests/e2e/e2e_driver.exe
for f in "$launcher" "$driver" "$build/tests/e2e/stub_game.exe"; do
  [ -f "$f" ] || { echo "demo: $f was not built" >&2; exit 1; }
done

state=$root/build/demo
wine_env_stop "$state"   # anything a previous, interrupted demo left
rm -rf "$state"
mkdir -p "$state"
trap 'wine_env_stop "$state"' EXIT

headless=
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  wine_env_xvfb "$state" 1280x800
  echo "demo: no display here, so Varnhold runs on the virtual display $DISPLAY (Xvfb, 1280x800)."
  echo "      To watch it: x11vnc -display $DISPLAY (then a VNC viewer), or a screenshot with"
  echo "      xwd -root -display $DISPLAY > shot.xwd"
fi

echo "demo: preparing a fresh Wine prefix in $state/prefix (takes a few seconds)"
wine_env_prefix "$state" "$driver"
game='C:\Demo Game'
wine_env_run "$state" "$driver" layout "$game"
wine_env_run "$state" "$driver" register "$game"
echo "demo: stand-in game laid out in $game and registered as Battlefield 2's install folder"

log="$WINEPREFIX/drive_c/Demo Game/varnhold_stub.log"
wine_env_run "$state" "$launcher" &
launcher_job=$!
if [ -n "$headless" ] && [ -z "${VARNHOLD_DEMO_WAIT:-}" ]; then
  echo "demo: answering the language dialog (English) and clicking the stock game's tile"
  wine_env_run "$state" "$driver" demo-click || true
else
  echo "demo: Varnhold is open on $DISPLAY: choose a language, then click a tile (or close the window)"
fi
wait "$launcher_job" || true

# Varnhold ends as soon as it has asked for the game to start; the game writes its record a
# moment later. Closing the window starts nothing, so this wait then runs out.
tries=0
until grep -q -- '--- end ---' "$log" 2>/dev/null || [ $tries -ge 100 ]; do
  [ $tries -eq 10 ] && echo "demo: waiting for the game to start ..."
  sleep 0.1
  tries=$((tries + 1))
done

echo
if [ -f "$log" ]; then
  echo "demo: the game was started. What it received:"
  # Records are key=value lines; shown as they came, one start after another.
  sed -n -e 's/^cmdline=/  command line:      /p' -e 's/^args=/  after the program: /p' \
         -e 's/^cwd=/  working folder:    /p' -e 's/^module=/  program file:      /p' "$log"
else
  echo "demo: no game was started (the window was closed without a tile click)."
fi
