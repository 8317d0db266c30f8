#!/usr/bin/env bash
# Runs the Windows zip's game under wine on a virtual display, as a player on Windows would:
#   tests/windows/game_under_wine.sh ZIP [WORK_DIR]        (needs wine, Xvfb, imagemagick)
# The zip is unpacked into a folder whose name has non-ASCII letters, and the user's data
# folder (%APPDATA%) is moved to a user name with non-ASCII letters, so every path the game
# opens goes through the wide-character file API. The game runs on SDL's dummy audio driver
# for KES_FRAMES frames and must then:
#   - have drawn the splash: a screenshot of its window with the splash's colours (a black
#     field, the logo's magenta and cyan, the white title and prompt);
#   - have found its own font in the asset folder;
#   - have written data.ini with its 36 keys under the moved %APPDATA%;
#   - have quit by itself with exit code 0.
set -euo pipefail
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mkdir -p "${2:-build-mingw/wine}" && cd "${2:-build-mingw/wine}" && pwd)
frames=${KES_WINE_FRAMES:-420}
# A display nobody holds, from 93 up (KES_XVFB_DISPLAY picks the first one to try).
n=${KES_XVFB_DISPLAY:-93}
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
display=:$n

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8
wine=$(command -v wine64 || command -v wine)
fail() { echo "wine check: $*" >&2; exit 1; }

Xvfb "$display" -screen 0 1024x1800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
game=
cleanup() {  # every step may find its process gone already
  if [ -n "$game" ]; then kill "$game" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X$n" ] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start on $display (see $work/xvfb.log)"
  sleep 0.1
done

# A prefix of our own, made once (wine's first start takes a few seconds).
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed (see $work/wineboot.log)"
fi
drive_c=$WINEPREFIX/drive_c
user="Zoë Ñandú"
appdata_win="C:\\users\\$user\\AppData\\Roaming"
# The user's data folder moved through the registry, written as UTF-16 so no code page between
# here and wine can change the letters.
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders]\r\n'
  printf '"AppData"="%s"\r\n\r\n' "${appdata_win//\\/\\\\}"
  printf '[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\r\n'
  printf '"AppData"="%s"\r\n' "${appdata_win//\\/\\\\}"
} | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$work/appdata.reg"
"$wine" regedit /S "$(winepath -w "$work/appdata.reg" 2>/dev/null)" ||
  fail "regedit could not move the data folder"
data_dir="$drive_c/users/$user/AppData/Roaming/Morrowgale Games/The Kestrune"
rm -rf "$drive_c/users/$user"
mkdir -p "$drive_c/users/$user/AppData/Roaming"

# Unpacked where a player might: a folder with non-ASCII letters.
games="$drive_c/Spiele für Zoë"
rm -rf "$games" && mkdir -p "$games"
(cd "$games" && cmake -E tar xf "$zip")
exe=$(find "$games" -name kestrune.exe | head -n 1)
[ -n "$exe" ] || fail "no kestrune.exe in $zip"

start=$SECONDS
# A real window on the virtual display (the test command exports SDL's dummy video driver for
# the unit tests), and no sound card.
env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy KES_FRAMES=$frames KES_STATS=1 \
  "$wine" "$exe" >"$work/game.out" 2>"$work/game.err" &
game=$!

# The window, then a screenshot once the prompt has faded in (100 frames at 60 per second).
wid=
for _ in $(seq 1 200); do
  wid=$(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "The Kestrune".*/\1/p' | head -n 1)
  [ -n "$wid" ] && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
[ -n "$wid" ] || { cat "$work/game.err" >&2; fail "the game opened no window"; }
for _ in $(seq 1 300); do  # the splash's first frame is reported once it is up
  grep -q 'rm_valores' "$work/game.err" 2>/dev/null && break
  sleep 0.1
done
sleep 2.5
import -window "$wid" "$work/splash.png" 2>/dev/null || fail "no screenshot of the window"

wait "$game" && status=0 || status=$?
game=
echo "  game ran $((SECONDS - start)) s under wine, exit code $status"
[ "$status" -eq 0 ] || { tail -n 20 "$work/game.err" >&2; fail "the game did not quit cleanly"; }

# Splash colours, counted on every other pixel of the window.
read -r total black magenta cyan white < <(
  convert "$work/splash.png" -sample 50% -depth 8 txt:- | awk -F'[()]' '
    /^#/ { next }
    { split($2, v, ","); r = v[1] + 0; g = v[2] + 0; b = v[3] + 0; n++
      if (r < 16 && g < 16 && b < 16) k++
      else if (r > 150 && b > 150 && g < 130) m++
      else if (b > 200 && g > 150 && r < 140) c++
      else if (r > 200 && g > 200 && b > 200) w++ }
    END { printf "%d %d %d %d %d\n", n, k, m, c, w }')
echo "  splash: $total pixels sampled: black $black, magenta $magenta, cyan $cyan, white $white"
[ "$total" -gt 10000 ] || fail "the screenshot is too small"
[ $((black * 100)) -gt $((total * 50)) ] || fail "the splash's black field is missing"
for count in "$magenta" "$cyan" "$white"; do
  [ $((count * 1000)) -gt "$total" ] || fail "the splash's colours are missing ($work/splash.png)"
done

grep -q 'fonts: .*[\\/]assets[\\/]Down_Hill.otf' "$work/game.err" ||
  fail "the game did not use the font of its asset folder: $(grep fonts: "$work/game.err")"

ini="$data_dir/data.ini"
[ -f "$ini" ] || fail "no data.ini in $data_dir"
keys=$(grep -c -E '^[^[;#][^=]*=' "$ini" || true)
[ "$keys" -eq 36 ] || fail "data.ini holds $keys keys, not 36"
grep -q '^\[Niveles\]' "$ini" || fail "data.ini has no section Niveles"
grep -q -E '^dificultad *= *INSANE' "$ini" || fail "data.ini: dificultad is not INSANE"
echo "  data.ini: $keys keys in $(winepath -w "$data_dir" 2>/dev/null || echo "$data_dir")"
