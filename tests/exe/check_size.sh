#!/usr/bin/env bash
# The exe players download stays within 800 KiB. What it is made of, what each build option
# saved and what to look at when it grows: docs/size.md.
set -euo pipefail
exe=$1
limit=$((800 * 1024))
size=$(stat -c %s "$exe")
if [ "$size" -gt "$limit" ]; then
  echo "FAIL: $exe is $size bytes ($((size / 1024)) KiB), over the $((limit / 1024)) KiB it must stay within"
  echo "      (a linker map shows what each object adds: docs/size.md)"
  exit 1
fi
echo "ok: $exe is $size bytes ($((size / 1024)) KiB), within $((limit / 1024)) KiB"
