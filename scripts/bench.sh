#!/usr/bin/env bash
# Benchmark (not a test): start-up to the first complete frame, launch, size and memory of
# Varnhold.exe under Wine and a virtual display, each figure a median over several runs, set
# against a bare window program built the same way; then where the start-up goes, from the
# bare window loading what Varnhold loads; last, the server list's refresh of 300 fake servers
# and its refresh against slow sources, and with 64 players on each server; and the watch of
# full servers: slot to start, and the cost of ten servers watched.
# Usage: bash scripts/bench.sh [runs] [server-window | watch]
#   server-window: only the server window's first frame against its floor (about a minute)
#   watch: only the watch's figures
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
only=${2:-}
case "$only" in '' | server-window | watch) ;; *) echo "usage: bash scripts/bench.sh [runs] [server-window | watch]" >&2; exit 2 ;; esac
parts=${only:-all}

. scripts/build_for_wine.sh
build_for_wine --quiet
bin=$WINE_BUILD
# Wine sees the Linux root as drive Z:.
winepath_w() { echo "Z:${1//\//\\}"; }

. tests/e2e/wine_env.sh
state=$PWD/build/bench-env
trap 'wine_env_stop "$state"' EXIT
wine_env_stop "$state"
wine_env_xvfb "$state" 1680x1050
wine_env_prefix "$state" "$bin/tests/bench/bench.exe" >/dev/null

# A game folder with archives of a realistic size (4 MiB each) and a backup folder, and a
# settings file that names it with a language chosen, so the window opens with no dialog.
game="$WINEPREFIX/drive_c/BenchGame"
mkdir -p "$game/mods/bf2/shaders" "$game/mods/pr" "$game/mods/fh2" "$game/mods/opk2"
cp "$bin/tests/e2e/stub_game.exe" "$game/bf2.exe"
for m in bf2 pr fh2 opk2; do head -c $((4 * 1024 * 1024)) /dev/urandom >"$game/mods/$m/shaders_client.zip"; done
appdata=$(wine_env_run "$state" cmd /c echo %APPDATA% | tr -d '\r')
settings_dir="$WINEPREFIX/drive_c/${appdata#C:\\}"
settings_dir=${settings_dir//\\//}/Varnhold
mkdir -p "$settings_dir"
folder='C:\BenchGame'
{
  printf "\\x$(printf %02x ${#folder})%s" "$folder"
  head -c $((100 - ${#folder})) /dev/zero
  printf '\x02en'
} >"$settings_dir/settings.ini"

# The server window's last good list: 300 rows as Varnhold writes it (its own writer, which
# keeps no players), so that window opens with a list of a realistic length; written by the
# window's floor (tests/bench/server_floor.cpp), which shows the same rows read back. Its refresh goes to a closed port on 127.0.0.1 and no master, so nothing leaves the
# machine and the refresh fails at once.
server_rows=300
wine_env_run "$state" "$bin/tests/bench/server_floor.exe" --write-cache "$(winepath_w "$settings_dir/servers-cache.json")"
server_args='--servers --list-url http://127.0.0.1:1/ --master none'

if [ "$only" = server-window ]; then
  echo "Varnhold benchmark, the server window alone: $(basename "$bin") build under $("$WINE_LOADER" --version), display $DISPLAY 1680x1050, $runs runs"
  echo "machine: $(nproc --all) cores, load average $(cut -d" " -f1-3 /proc/loadavg) (1, 5, 15 min) at the start"
  wine_env_run "$state" "$bin/tests/bench/bench.exe" --server-window "$(winepath_w "$bin/app/Varnhold.exe")" \
    "$server_args" "$(winepath_w "$bin/tests/bench/server_floor.exe")" "$runs"
  exit 0
fi
echo "Varnhold benchmark: $(basename "$bin") build under $("$WINE_LOADER" --version), display $DISPLAY 1680x1050, $runs runs"
echo "machine: $(nproc) cores, load average $(cut -d" " -f1-3 /proc/loadavg) (1, 5, 15 min) at the start"
if [ "$parts" != watch ]; then
  wine_env_run "$state" "$bin/tests/bench/bench.exe" "$(winepath_w "$bin/app/Varnhold.exe")" \
    "$(winepath_w "$bin/tests/bench/bare_window.exe")" 'C:\BenchGame' 'C:\BenchGame\varnhold_stub.log' "$runs" \
    "$(winepath_w "$bin/tests/bench/bare_window_loads.exe")" "$server_args" \
    "$(winepath_w "$bin/tests/bench/server_floor.exe")"
  rows_left=$({ grep -o '"queryPort"' "$settings_dir/servers-cache.json" || true; } | wc -l)
  players_left=$({ grep -o '"aibot"' "$settings_dir/servers-cache.json" || true; } | wc -l)
  echo "(the server window's last good list held $rows_left of its $server_rows rows and $players_left players after the runs)"
  printf '| size of Varnhold.exe, shipped 32-bit build (KiB) | %d | - | - |\n' \
    $(( $(stat -c %s build/win32/app/Varnhold.exe 2>/dev/null || echo 0) / 1024 ))

  # The server list: a refresh of 300 fake game servers on 127.0.0.1 (the e2e driver's fakes)
  # against the slowest one's delay, and the launcher's peak working set.
  echo
  wine_env_run "$state" "$bin/tests/e2e/e2e_driver.exe" --exe "$(winepath_w "$bin/app/Varnhold.exe")" \
    bench-servers "$runs"

  # The same refresh with 64 players on every server, each player named, tagged, scored, in the
  # list's pages and in each server's own answer; the launcher's peak working set with them.
  echo
  wine_env_run "$state" "$bin/tests/e2e/e2e_driver.exe" --exe "$(winepath_w "$bin/app/Varnhold.exe")" \
    bench-servers-players "$runs"

  # The refresh against slow sources: a list API of 3 slow pages, five masters that answer
  # late and keep their connections open, one that never answers (about 2.5 s a run;
  # docs/performance.md, "The refresh against slow sources").
  echo
  wine_env_run "$state" "$bin/tests/e2e/e2e_driver.exe" --exe "$(winepath_w "$bin/app/Varnhold.exe")" \
    bench-servers-limits "$runs"
fi

# The watch of full servers: slot to start over 20 flips of a fake server from full to one
# free slot (each a watch from the command line: --play bf2 --join ... --when-free), and the
# cost of ten servers watched from the server window with the window closed, over 60 s
# (docs/performance.md, "The watch of full servers").
echo
wine_env_run "$state" "$bin/tests/e2e/e2e_driver.exe" --exe "$(winepath_w "$bin/app/Varnhold.exe")" \
  --stub "$(winepath_w "$bin/tests/e2e/stub_game.exe")" bench-watch-start 'C:\BenchGame' 20
echo
wine_env_run "$state" "$bin/tests/e2e/e2e_driver.exe" --exe "$(winepath_w "$bin/app/Varnhold.exe")" \
  --stub "$(winepath_w "$bin/tests/e2e/stub_game.exe")" bench-watch-cost 60
