#!/usr/bin/env bash
# Renders the README's screenshots with the game's own renderer, headless:
#   tools/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
sim="${1:-build}/tools/sim/kestrune-sim"
out=docs/screenshots
mkdir -p "$out"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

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
ls -l "$out"
