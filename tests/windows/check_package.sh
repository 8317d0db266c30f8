#!/usr/bin/env bash
# Checks the Windows zip as a Windows player's machine would meet it:
#   tests/windows/check_package.sh ZIP
# - kestrune.exe carries a manifest declaring per-monitor DPI awareness (and UTF-8 as its code
#   page), an icon and its version information;
# - licences\ holds the game's own licence and those of the runtime linked into kestrune.exe
#   (mingw-w64 with winpthreads, GCC's C++ runtime), beside the fonts' and libraries';
# - no DLL keeps debug sections.
set -euo pipefail
zip=${1:?usage: $0 ZIP}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
top=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
fail() { echo "package check: $*" >&2; exit 1; }

exe=$top/kestrune.exe
[ -f "$exe" ] || fail "no kestrune.exe in $zip"
# The resource types at the top of the .rsrc tree: 3 icon, 14 icon group, 16 version, 24 manifest.
types=$("$objdump" -p "$exe" | sed -n '/The .rsrc Resource Directory section/,$p' |
        sed -n 's/^0[0-9a-f]\{2\}   Entry: ID: 0x\([0-9a-f]*\),.*/\1/p')
for t in 000003 00000e 000010 000018; do
  grep -qx "$t" <<<"$types" || fail "kestrune.exe has no resource of type 0x$t (found: $(echo $types))"
done
"${OBJCOPY:-x86_64-w64-mingw32-objcopy}" -O binary --only-section=.rsrc "$exe" "$work/rsrc.bin"
for text in PerMonitorV2 '<activeCodePage' supportedOS; do
  grep -aq -- "$text" "$work/rsrc.bin" || fail "the manifest of kestrune.exe lacks $text"
done

for f in The-Kestrune.txt mingw-w64-and-winpthreads.txt GCC-runtime.txt SDL2.txt SDL2_ttf.txt \
         FreeType.txt League-Spartan.txt DejaVu.txt; do
  [ -s "$top/licences/$f" ] || fail "licences\\$f is missing"
done
grep -q "MIT License" "$top/licences/The-Kestrune.txt" || fail "the game's licence is not its MIT licence"
grep -q "winpthreads" "$top/licences/mingw-w64-and-winpthreads.txt" ||
  fail "the runtime's licence does not cover winpthreads"

for dll in "$top"/*.dll; do
  if "$objdump" -h "$dll" | grep -q '\.debug_'; then fail "$(basename "$dll") keeps debug sections"; fi
done
echo "package check: manifest (per-monitor DPI, UTF-8), icon, version, licences and stripped DLLs in $(basename "$zip")"
