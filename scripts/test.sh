#!/usr/bin/env bash
# Every test: the core's unit tests on this machine (AddressSanitizer + UBSan), checks of the
# shipped 32-bit exe, then the real program end to end under Wine and a virtual display.
# One ctest run, one summary line.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

. scripts/build_for_wine.sh
build_for_wine

cmake --preset host -DVARNHOLD_WIN32_BUILD_DIR="$WINE_BUILD" \
      -DVARNHOLD_SHIPPED_EXE="$PWD/build/win32/app/Varnhold.exe" >/dev/null
cmake --build --preset host -j"$(nproc)"

ctest --test-dir build/host --output-on-failure --timeout 600
