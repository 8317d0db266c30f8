# shellcheck shell=bash
# Sourced by bench/perf.sh (and by bench/song_start.sh through it): the game's window found on
# an X display, taps on the game's 720 x 1600 screen there, and waits for the figures lines
# KES_STATS writes.

# Waits (up to 30 s) for the game's window on DISPLAY and sets wid, WIDTH and HEIGHT (declare
# them local in the caller); fails when none comes.
game_window() {  # DISPLAY
  # shellcheck disable=SC2034  # the geometry's other fields, set by its eval
  local X Y SCREEN WINDOW
  wid="" WIDTH="" HEIGHT=""
  for _ in $(seq 300); do
    wid=$(DISPLAY=$1 xdotool search --name "The Kestrune" 2>/dev/null | head -1)
    [ -n "$wid" ] && eval "$(DISPLAY=$1 xdotool getwindowgeometry --shell "$wid" 2>/dev/null)"
    [ -n "$WIDTH" ] && return 0
    sleep 0.1
  done
  return 1
}

# A click at a point of the game's screen, through the window's letterbox (the window found by
# game_window).
game_tap() {  # DISPLAY X Y
  local px py
  read -r px py < <(awk -v w="$WIDTH" -v h="$HEIGHT" -v x="$2" -v y="$3" 'BEGIN {
    s = (w / 720 < h / 1600) ? w / 720 : h / 1600
    printf "%d %d\n", (w - 720 * s) / 2 + x * s, (h - 1600 * s) / 2 + y * s }')
  DISPLAY=$1 xdotool mousemove --window "$wid" "$px" "$py" click 1
}

# Waits (up to SECONDS) for a figures line of SCENE written into LOG after the call.
wait_stats() {  # LOG SCENE SECONDS
  local from
  from=$(wc -l <"$1")
  for _ in $(seq $(( $3 * 10 ))); do
    tail -n +"$((from + 1))" "$1" | grep -q "stats: $2 " && return 0
    sleep 0.1
  done
  return 1
}
