#!/usr/bin/env bash
# Two release builds of the same commit, in different folders, give the same zip bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
bash "$root/scripts/release.sh" "$work/first" | tail -1
bash "$root/scripts/release.sh" "$work/second-build-folder" | tail -1
a=$(ls "$work"/first/Varnhold-*-win32.zip)
b=$(ls "$work"/second-build-folder/Varnhold-*-win32.zip)
listing=$(unzip -l "$a")
echo "$listing"
for f in Varnhold.exe README.md LICENSE; do
  grep -q " $f\$" <<<"$listing" || { echo "FAIL: $f is missing from the release zip"; exit 1; }
done
cmp "$a" "$b" && echo "ok: both builds gave the same bytes"
