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

# DLLs that are part of Windows itself (loaded from System32 / SysWOW64).
system_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll gdiplus.dll kernel32.dll msimg32.dll "
system_dlls+="msvcrt.dll ole32.dll oleaut32.dll psapi.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll "
system_dlls+="version.dll windowscodecs.dll "
while read -r dll; do
  lower=$(tr 'A-Z' 'a-z' <<<"$dll")
  if [[ "$system_dlls" != *" $lower "* ]]; then
    echo "FAIL: imports $dll, which is not a Windows system DLL"
    fail=1
  else
    echo "ok: imports $dll"
  fi
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$info")

resources=$($objdump -h "$exe" | awk '$2==".rsrc"{print $3}')
[ -n "$resources" ] || { echo "FAIL: no resources"; fail=1; }

# The manifest (raw UTF-8) must make the process see real pixels and the v6 controls.
for text in '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>' \
            'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' 'level="asInvoker"'; do
  if grep -qF "$text" "$exe"; then echo "ok: manifest has $text"; else echo "FAIL: manifest lacks $text"; fail=1; fi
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
