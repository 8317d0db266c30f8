# shellcheck shell=bash disable=SC2154  # work, game, chart_tool, pids: perf.sh's
# Sourced by bench/perf.sh (after bench/lib.sh): the start of a player's own song's level. A
# four-minute Ogg is made from level 10's track (kestrune-chart render, oggenc) and added to the
# run's data folder with `kestrune-chart song add`; the game opens the third album, the song and
# its level. The song is decoded on the track worker when it is first asked for (its screen
# plays it) and again when the level asks for it if it was let go meanwhile. Prints the worst
# gap between fresh pictures from the album's cover to the level's third second, the lowest
# logic rate of the level's first full seconds, and the same figures of the seconds after (the
# machine's own noise then).
song_start() {  # DISPLAY
  local display=$1 log=$work/song.log
  echo "== user song start: a 4-minute Ogg song's level, decoded as it fades in"
  if ! command -v oggenc >/dev/null; then
    echo "user song start: not measured (needs oggenc: apt-get install vorbis-tools)"
    return
  fi
  local data="$XDG_DATA_HOME/Morrowgale Games/The Kestrune"
  mkdir -p "$data"
  "$chart_tool" render 10 "$work/song.wav" >/dev/null &&
    oggenc -Q -o "$work/song.ogg" "$work/song.wav" &&
    "$chart_tool" song add "$work/song.ogg" --data "$data" >"$work/song.add" || {
    echo "user song start: not measured (the song could not be made or added)"
    return
  }
  rm -f "$work/song.wav"
  : >"$log"
  env DISPLAY="$display" KES_STATS=1 "$game" 2>>"$log" &
  local gpid=$!
  pids+=("$gpid")
  # shellcheck disable=SC2034  # set by game_window, read by game_tap
  local wid WIDTH HEIGHT
  game_window "$display" || { echo "user song start: not measured (no window)"; kill "$gpid"; return; }
  sleep 2
  song_tap() { game_tap "$display" "$1" "$2"; }
  song_wait() { wait_stats "$log" "$1" "$2"; }  # SCENE SECONDS
  local ok=1
  song_tap 360 800 # splash -> albums
  song_wait rm_Albunes 20 || ok=0
  sleep 1
  song_tap 90 1090 # back one album: the player's songs
  sleep 2
  echo "album" >>"$log"
  song_tap 360 690 # the album -> its songs
  song_wait rm_menu 20 || ok=0
  sleep 2
  echo "level" >>"$log"
  song_tap 360 690 # the song's cover -> its level
  song_wait Niveles 30 || ok=0
  sleep 12
  kill "$gpid" 2>/dev/null
  wait "$gpid" 2>/dev/null
  if [ "$ok" -ne 1 ]; then
    echo "user song start: not measured (the level was not reached)"
    return
  fi
  # The level's seconds in order (the first one shared with the song screen's last frames).
  awk '/^level$/ { l = 1 } l && /stats: Niveles/' "$log" | sed '$d' >"$log.level"
  local road first rest
  road=$(awk '/^album$/ { a = 1 } a && /stats: / { print } /stats: Niveles/ && ++n == 3 { exit }' "$log")
  first=$(sed -n 2,3p "$log.level")
  rest=$(tail -n +4 "$log.level")
  figures() {  # the worst picture gap (ms) of some figures lines
    grep -o 'worst picture gap [0-9.]*' | awk '$4 > m { m = $4 } END { printf "%.1f", m }'
  }
  local gap_first rate_first gap_rest rate_rest
  gap_first=$(figures <<<"$road")
  rate_first=$(grep -o ': [0-9]* frames/s' <<<"$first" | awk '{ print $2 }' | sort -n | head -1)
  gap_rest=$(figures <<<"$rest")
  rate_rest=$(grep -o ': [0-9]* frames/s' <<<"$rest" | awk '{ print $2 }' | sort -n | head -1)
  echo "song added: $(head -c 160 "$work/song.add")"
  local id
  id=$(sed -n 's/^{"id":"\([0-9a-f]*\)".*/\1/p' "$work/song.add" | head -1)
  echo "user song start: from the album's cover to the level's third second ($(wc -l <<<"$road") s): worst picture gap ${gap_first} ms;"
  echo "user song start:   the level's first full seconds: logic at least ${rate_first} frames/s"
  echo "user song start: the next $(wc -l <<<"$rest") s: worst picture gap ${gap_rest} ms, logic at least ${rate_rest} frames/s"
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  # Straight into the level (`--song ID`): the song is decoded during the level's fade-in, while
  # the game's own start-up work (its pictures painted on workers) still runs beside it.
  [ -n "$id" ] || return
  local direct=$work/song-direct.log
  : >"$direct"
  env DISPLAY="$display" KES_STATS=1 "$game" --song "$id" 2>>"$direct" &
  gpid=$!
  pids+=("$gpid")
  for _ in $(seq 300); do
    [ "$(grep -c 'stats: Niveles' "$direct")" -ge 8 ] && break
    sleep 0.1
  done
  kill "$gpid" 2>/dev/null
  wait "$gpid" 2>/dev/null
  local start
  start=$(grep 'stats: Niveles' "$direct" | head -4)
  if [ -z "$start" ]; then
    echo "user song start, --song: not measured (the level was not reached)"
    return
  fi
  echo "user song start, --song $id: first 4 s: worst picture gap $(figures <<<"$start") ms," \
    "logic at least $(sed 1d <<<"$start" | grep -o ': [0-9]* frames/s' | awk '{ print $2 }' | sort -n | head -1) frames/s" \
    "in its full seconds; the next 4 s: worst picture gap $(grep 'stats: Niveles' "$direct" | sed -n 5,8p | figures) ms"
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
}
