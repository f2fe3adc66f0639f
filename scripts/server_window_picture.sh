#!/usr/bin/env bash
# Makes docs/server_window_live.png: the server window with a live list, refreshed from the
# e2e driver's fake list API and fake game servers on 127.0.0.1 (picture-servers), on a
# virtual 1280 x 800 display in a fresh Wine prefix. The README's other pictures were taken
# on such a screen too.
# Usage: bash scripts/server_window_picture.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/server_window_live.png}

. scripts/build_for_wine.sh
build_for_wine --quiet
bin=$WINE_BUILD
winepath_w() { echo "Z:${1//\//\\}"; }

. tests/e2e/wine_env.sh
state=$PWD/build/picture-env
trap 'wine_env_stop "$state"' EXIT
wine_env_stop "$state"
rm -rf "$state"
mkdir -p "$state"
wine_env_xvfb "$state" 1280x800
wine_env_prefix "$state" "$bin/tests/e2e/e2e_driver.exe" >/dev/null

# A stand-in game folder and a settings file that names it with a language chosen, so the
# window opens with no question first.
game='C:\Picture Game'
wine_env_run "$state" "$bin/tests/e2e/e2e_driver.exe" layout "$game" >/dev/null
appdata=$(wine_env_run "$state" cmd /c echo %APPDATA% | tr -d '\r')
settings_dir="$WINEPREFIX/drive_c/${appdata#C:\\}"
settings_dir=${settings_dir//\\//}/Varnhold
mkdir -p "$settings_dir"
{
  printf "\\x$(printf %02x ${#game})%s" "$game"
  head -c $((100 - ${#game})) /dev/zero
  printf '\x02en'
} >"$settings_dir/settings.ini"

wine_env_run "$state" "$bin/tests/e2e/e2e_driver.exe" --exe "$(winepath_w "$bin/app/Varnhold.exe")" \
  picture-servers "$(winepath_w "$state/window.ppm")"

# PPM to PNG with Python's standard library only.
python3 - "$state/window.ppm" "$out" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
assert magic == b"P6" and depth == b"255"
width, height = map(int, size.split())
row = width * 3
raw = b"".join(b"\0" + pixels[y * row:(y + 1) * row] for y in range(height))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
open(sys.argv[2], "wb").write(png)
print(f"{sys.argv[2]}: {width} x {height}")
PY
