#!/usr/bin/env bash
# The shipped exe is a 32-bit Windows GUI program that needs nothing beside it: every DLL it
# imports is one Windows loads from its own system folder, and it carries its resources.
set -euo pipefail
exe=$1
objdump=i686-w64-mingw32-objdump
fail=0

info=$($objdump -p "$exe")
grep -q '^Magic[[:space:]]*010b' <<<"$info" || { echo "FAIL: $exe is not PE32 (32-bit)"; fail=1; }
grep -q '^Subsystem[[:space:]]*00000002' <<<"$info" || { echo "FAIL: $exe is not a GUI program"; fail=1; }

# Static imports load before the program's first instruction, so before it can narrow the
# DLL search: Windows looks for them beside the exe first, unless the name is a KnownDLL,
# which always comes from the system's own mapped copy. Only those may be imported, the
# DLLs that are KnownDLLs on every Windows the program runs on (Vista to 11). Anything else
# is loaded at run time from System32 only.
known_dlls=" advapi32.dll clbcatq.dll comdlg32.dll gdi32.dll imagehlp.dll imm32.dll kernel32.dll "
known_dlls+="msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll "
known_dlls+="setupapi.dll shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll "
while read -r dll; do
  lower=$(tr 'A-Z' 'a-z' <<<"$dll")
  # The common controls (version 6, side by side through the manifest) would load their
  # theme before the first frame, which shows none of them: they come with the first
  # control that needs them.
  if [[ "$lower" == comctl32.dll ]]; then
    echo "FAIL: imports comctl32.dll, which would load it and its theme before the first frame"
    fail=1
  elif [[ "$known_dlls" != *" $lower "* ]]; then
    echo "FAIL: imports $dll, which is not a KnownDLL: a copy beside the exe would be loaded"
    fail=1
  else
    echo "ok: imports $dll"
  fi
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$info")

# The game is started just before the process ends: the shell must be called so that it
# finishes before returning (ShellExecuteExW with SEE_MASK_NOASYNC); the plain ShellExecuteW
# may still be working on another thread when the process is gone.
if grep -q '[[:space:]]ShellExecuteExW$' <<<"$info"; then echo "ok: starts programs with ShellExecuteExW"
else echo "FAIL: does not import ShellExecuteExW"; fail=1; fi
if grep -q '[[:space:]]ShellExecuteW$' <<<"$info"; then echo "FAIL: imports ShellExecuteW"; fail=1; fi

# A delay-loaded DLL is searched for when first called, by the default search order: any
# delay import is refused. MSVC and lld record the table in data directory entry d; GNU ld
# leaves that entry empty for dlltool's delay imports, whose descriptors still carry the
# DLL's name as an ASCII string. So besides the entry, no ASCII DLL name may appear that is
# not a static import. The static runtime names libgcc_s_dw2-1.dll only to ask whether it
# is loaded already (a shared libgcc's frame tables), which loads nothing.
delay=$(awk '$1=="Entry" && $2=="d" {print $3 $4}' <<<"$info")
if [ -z "$delay" ]; then
  echo "FAIL: objdump shows no Delay Import Directory entry"; fail=1
elif [ "$delay" != 0000000000000000 ]; then
  echo "FAIL: the exe has a delay import table (data directory entry d: $delay)"; fail=1
else
  echo "ok: no delay import table"
fi
imported=" $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$info" | tr 'A-Z\n' 'a-z ') libgcc_s_dw2-1.dll "
named=$( (LC_ALL=C grep -aoiE '[a-z0-9_.-]+[.]dll' "$exe" || true) | tr 'A-Z' 'a-z' | sort -u)
while read -r dll; do
  [ -n "$dll" ] || continue
  if [[ "$imported" != *" $dll "* ]]; then
    echo "FAIL: the exe names $dll outside its import table (a delay import?)"; fail=1
  fi
done <<<"$named"

# The functions imported, against the committed list: what the start of every run loads
# does not grow by accident (a later need is looked up when first used).
listed=$(grep -v '^#' "$(dirname "$0")/imports.txt")
actual=$(awk '/DLL Name/{d=$3; next} d && /^\t[0-9a-f]+\t +[0-9]+  [A-Za-z_]/{print d, $3} /^$/{d=""}' <<<"$info" | LC_ALL=C sort)
if [ "$listed" = "$actual" ]; then
  echo "ok: imports the $(wc -l <<<"$actual") functions of tests/exe/imports.txt"
else
  echo "FAIL: the import table differs from tests/exe/imports.txt (< listed, > imported):"
  diff <(echo "$listed") <(echo "$actual") | grep '^[<>]' || true
  fail=1
fi

resources=$($objdump -h "$exe" | awk '$2==".rsrc"{print $3}')
[ -n "$resources" ] || { echo "FAIL: no resources"; fail=1; }

# The manifest (raw UTF-8) must make the process see real pixels and the v6 controls.
for text in '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>' \
            '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>' \
            'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
            '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'; do
  if grep -qaF "$text" "$exe"; then echo "ok: manifest has $text"; else echo "FAIL: manifest lacks $text"; fail=1; fi
done
# Any execution level (asInvoker included) turns file virtualization off. The game, which
# has no manifest, reads the per-user VirtualStore copies of files under Program Files that
# a virtualized program wrote; the shader copies must land there too.
for text in requestedExecutionLevel trustInfo; do
  if grep -qaF "$text" "$exe"; then
    echo "FAIL: the manifest has $text: Windows would not virtualize the copies under Program Files"; fail=1
  else
    echo "ok: the manifest has no $text"
  fi
done
# Version strings are UTF-16 in the resource: match each with a NUL after every character.
utf16_pattern() { printf '%s' "$1" | sed 's/./&\\x00/g; s/\.\\x00/[.]\\x00/g'; }
for text in 2.0.1.67 Varnhold Ferrobruno; do
  if LC_ALL=C grep -qaP "$(utf16_pattern "$text")" "$exe"; then
    echo "ok: version resource has $text"
  else
    echo "FAIL: version resource lacks $text"
    fail=1
  fi
done
exit $fail
