#!/usr/bin/env bash
# Every test: the core's unit tests on this machine (AddressSanitizer + UBSan), checks of the
# shipped 32-bit exe, then the real program end to end under Wine and a virtual display.
# One ctest run, one summary line.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The exe players get.
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$(nproc)"

# End to end runs the 32-bit exe where 32-bit Wine works. A kernel without 32-bit support
# cannot run 32-bit Wine at all; there the same sources built for 64-bit Windows stand in.
e2e=win32
if ! wine --version >/dev/null 2>&1; then
  echo "test: 32-bit Wine cannot run on this machine; end-to-end tests use the 64-bit build"
  e2e=win64
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j"$(nproc)"
fi

cmake --preset host -DVARNHOLD_WIN32_BUILD_DIR="$PWD/build/$e2e" \
      -DVARNHOLD_SHIPPED_EXE="$PWD/build/win32/app/Varnhold.exe" >/dev/null
cmake --build --preset host -j"$(nproc)"

ctest --test-dir build/host --output-on-failure --timeout 600
