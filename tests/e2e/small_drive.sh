#!/usr/bin/env bash
# Runs one end-to-end case with a nearly empty small drive X: in the case's Wine prefix: a
# tmpfs mounted for the case alone and mapped as X: by a link in the prefix's dosdevices.
#
#   small_drive.sh <state-dir> <size> <wine_env.sh> <driver.exe> [driver arguments...]
#
# Unmounts and unmaps exactly what it mounted and mapped, on failure too. Where mounting is
# not allowed (not root, a container without the right), it says so and exits 77, which
# ctest reports as a skipped test, never as a pass.
set -u

state=$1 size=$2 env=$3
shift 3
readonly skip=77

prefix=$(. "$state/env" && echo "${WINEPREFIX:-}")
if [ -z "$prefix" ] || [ ! -d "$prefix/dosdevices" ]; then
  echo "small_drive: no Wine prefix recorded in $state/env" >&2
  exit 1
fi
link=$prefix/dosdevices/x:
if [ -e "$link" ] || [ -L "$link" ]; then
  echo "small_drive: drive X: is already mapped in $prefix ($(readlink "$link" || true)); not touching it" >&2
  exit 1
fi

mount_dir=$(mktemp -d "$state/small-drive.XXXXXX")
mounted=no
linked=no
cleanup() {
  [ "$linked" = no ] || rm -f "$link"
  if [ "$mounted" = yes ]; then
    # Wine may still hold a file there for a moment after the case ends.
    local tries=0
    until umount "$mount_dir" 2>/dev/null; do
      tries=$((tries + 1))
      if [ $tries -ge 50 ]; then
        # Still held (by the prefix's wineserver, say): detach it now, freed when let go.
        umount -l "$mount_dir" 2>/dev/null || { echo "small_drive: could not unmount $mount_dir" >&2; return; }
        break
      fi
      sleep 0.1
    done
  fi
  rmdir "$mount_dir" 2>/dev/null || true
}
trap cleanup EXIT
# A stop by ctest (time-out) or by hand still cleans up.
trap 'exit 143' TERM INT HUP

if ! out=$(mount -t tmpfs -o "size=$size,mode=0777" tmpfs "$mount_dir" 2>&1); then
  echo "SKIP: this case needs a small RAM drive, and mounting one was refused" \
    "(running as $(id -un)): $out"
  exit $skip
fi
mounted=yes
ln -s "$mount_dir" "$link"
linked=yes

bash "$env" run "$state" "$@"
