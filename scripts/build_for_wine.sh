# Sourced by test.sh, demo.sh and bench.sh. build_for_wine [--quiet] builds the 32-bit exe
# players get, and sets WINE_BUILD to the build folder whose programs run under Wine here:
# that one, or, where the kernel cannot run 32-bit programs at all (so no 32-bit Wine), the
# same sources built for 64-bit Windows.
build_for_wine() {
  local quiet=${1:-} preset presets
  presets=(win32)
  if ! wine --version >/dev/null 2>&1; then
    echo "32-bit Wine cannot run on this machine; the 64-bit build of the same sources stands in (preset win64)"
    presets+=(win64)
  fi
  for preset in "${presets[@]}"; do
    cmake --preset "$preset" >/dev/null
    # (Not a redirect to /dev/stdout: reopening a log file that way truncates it.)
    if [ "$quiet" = --quiet ]; then
      cmake --build --preset "$preset" -j"$(nproc)" >/dev/null
    else
      cmake --build --preset "$preset" -j"$(nproc)"
    fi
  done
  WINE_BUILD=$PWD/build/${presets[-1]}
  [ "${presets[-1]}" = win64 ] || echo "The Wine tests run the 32-bit exe players get (preset win32)"
}
