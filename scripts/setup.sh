#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine; does nothing when all is there.
set -euo pipefail

need=()
# Output captured first: under pipefail, grep quitting at its first match would kill the producer.
have_pkg() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
  [[ "$status" == *'install ok installed'* ]]
}

foreign=$(dpkg --print-foreign-architectures)
if ! grep -qx i386 <<<"$foreign"; then
  dpkg --add-architecture i386
  updated_arch=1
fi

# clang and libclang-rt-dev (libFuzzer and the sanitizers' runtimes, which clang only
# recommends): the fuzz tests' engine, about 290 MB installed; without them the fuzz tests
# fall back to a driver of their own built with g++. Wine's WinHTTP speaks TLS through the
# host's GnuTLS, which it loads at run time: one for each Wine (wine32 and wine64), or https
# fails with no other sign.
for p in cmake make g++ googletest libgtest-dev libstb-dev rapidjson-dev g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64-win32 \
         wine wine32:i386 wine64 libgnutls30 libgnutls30:i386 xvfb xauth zip unzip clang libclang-rt-dev; do
  have_pkg "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ] || [ -n "${updated_arch:-}" ]; then
  echo "setup: installing ${need[*]:-(package lists only)}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  [ ${#need[@]} -gt 0 ] && apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
echo "setup: all build and test tools present"
