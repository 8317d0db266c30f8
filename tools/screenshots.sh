#!/usr/bin/env bash
# Renders the README's screenshots with the game's own renderer, headless:
#   tools/screenshots.sh [--check] [BUILD_DIR]   (default: build)
# --check renders them into a scratch folder and compares them with the committed ones, byte
# for byte (the renderer is the game's own software one: the same build draws the same bytes).
# The browser's screenshots (docs/screenshots/web-*.png) come from tests/web/run.js.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
case "${1:-}" in
  -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
sim="${1:-build}/tools/sim/kestrune-sim"
[ -x "$sim" ] || { echo "screenshots: $sim is missing; build first (./kestrune.sh build)" >&2; exit 1; }
out=docs/screenshots
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ $check -eq 1 ]; then out=$tmp/shots; fi
mkdir -p "$out"

# Menus at 60 frames per second: splash, album screen, song screen (level 3 on HARD).
cat > "$tmp/menus.txt" <<'S'
150 tap 360 800
250 tapon obj_portadas_2
320 tapon obj_flecha frame=1
390 tapon obj_flecha frame=1
460 tapon obj_button buton=7
470 tapon obj_button buton=7
S
"$sim" --data "$tmp/d1" --frames 520 --script "$tmp/menus.txt" \
  --screenshot "140=$out/splash.png" --screenshot "240=$out/album.png" \
  --screenshot "519=$out/song.png" >/dev/null

# A level in play, its pause menu, and the banner at its end.
printf '1 goto Niveles\n' > "$tmp/play.txt"
"$sim" --data "$tmp/d2" --frames 45000 --autoplay --set nivel=10 --set dificultad=HARD \
  --script "$tmp/play.txt" --screenshot "44990=$out/play.png" >/dev/null
printf '1 goto Niveles\n3000 press ESCAPE\n3001 release ESCAPE\n' > "$tmp/pause.txt"
"$sim" --data "$tmp/d3" --frames 3100 --autoplay --set nivel=2 --set dificultad=INSANE \
  --script "$tmp/pause.txt" --screenshot "3090=$out/pause.png" >/dev/null
"$sim" --data "$tmp/d4" --fps 60 --frames 5000 --autoplay --set nivel=1 \
  --script "$tmp/play.txt" --screenshot "4990=$out/completed.png" >/dev/null
if [ $check -eq 1 ]; then
  status=0
  for f in splash album song play pause completed; do
    if ! cmp -s "$out/$f.png" "docs/screenshots/$f.png"; then
      echo "screenshots: docs/screenshots/$f.png is not what tools/screenshots.sh draws now" >&2
      status=1
    fi
  done
  [ $status -eq 0 ] && echo "screenshots: the six committed screenshots are as drawn"
  exit $status
fi
ls -l "$out"
