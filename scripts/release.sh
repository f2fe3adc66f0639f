#!/usr/bin/env bash
# Builds Varnhold-<version>-win32.zip (exe, README, licence) from the current commit and prints
# its SHA-256. Reproducible: two runs of one commit give the same bytes, because the link has no
# time stamp, no build folder name reaches the binary, and every time in the zip is the
# commit's time (SOURCE_DATE_EPOCH).
set -euo pipefail
cd "$(dirname "$0")/.."

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
export TZ=UTC  # zip entries hold local times
out=${1:-build/release}

rm -rf "$out"
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$out" --target Varnhold -j"$(nproc)" >/dev/null
(cd "$out" && cpack -G ZIP >/dev/null)

zip=$(ls "$out"/Varnhold-*-win32.zip)
echo "$zip"
sha256sum "$zip"
