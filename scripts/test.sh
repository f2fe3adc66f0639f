#!/usr/bin/env bash
# Every test: the core's unit tests on this machine (AddressSanitizer + UBSan), then the real
# Varnhold.exe end to end under Wine and a virtual display. One ctest run, one summary line.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$(nproc)"

cmake --preset host -DVARNHOLD_WIN32_BUILD_DIR="$PWD/build/win32" >/dev/null
cmake --build --preset host -j"$(nproc)"

ctest --test-dir build/host --output-on-failure --timeout 600
