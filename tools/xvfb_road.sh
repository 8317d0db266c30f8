#!/usr/bin/env bash
# Plays the real game under Xvfb with real input events (xdotool): splash -> album -> song
# screen -> a level -> pause, with a screenshot of the whole screen after each step.
#   tools/xvfb_road.sh [BUILD_DIR] [OUT_PREFIX]     needs xvfb, xdotool, imagemagick
set -u
build=${1:-build}
out=${2:-/tmp/kestrune-xvfb}
display=:${KES_XVFB_DISPLAY:-77}
export DISPLAY=$display
Xvfb "$display" -screen 0 1080x1920x24 >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null' EXIT
sleep 1
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} KES_STATS=1 "$build/app/kestrune" 2>"$out.stats" &
gpid=$!
sleep 3
wid=$(xdotool search --name "The Kestrune" | head -1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
# A point of the 720 x 1600 logical screen, through the window's letterbox.
tap() {
  read -r px py < <(awk -v w="$WIDTH" -v h="$HEIGHT" -v x="$1" -v y="$2" 'BEGIN {
    s = (w / 720 < h / 1600) ? w / 720 : h / 1600
    printf "%d %d\n", (w - 720 * s) / 2 + x * s, (h - 1600 * s) / 2 + y * s }')
  xdotool mousemove --window "$wid" "$px" "$py" click 1
}
shot() { import -window root "$out.$1.png"; }
shot 1_splash
tap 360 800; sleep 2; shot 2_album
tap 360 690; sleep 2; shot 3_song
tap 360 690; sleep 6; shot 4_level
xdotool key --window "$wid" Escape; sleep 1; shot 5_pause
kill -TERM "$gpid"; wait "$gpid"
echo "game exited with $?; screenshots: $out.*.png; play-scene figures:"
grep Niveles "$out.stats" | tail -3
