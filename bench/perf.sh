#!/usr/bin/env bash
# Runs the real game under Xvfb and prints what it costs: the CPU share of the game's threads
# and of the logic thread in level 10 (played to its end: every note is taken at the line),
# the logic rate and the worst frame lateness there (beside it the floor, bench/sdl/wake_floor:
# a thread that only waits for its 900 frames a second), the heard-sync error, the peak resident
# memory over the level with the GL and with the software renderer, the cold start against the
# floor (bench/sdl/first_frame: the same window, one cleared frame), and the worst gap between
# fresh pictures while the song screen's arrows change the song; then the gaps in the sound of
# level 10 heard through a PulseAudio null sink while eight busy threads run (the sink's monitor
# recorded and searched for runs of silence: bench/sdl/audio_gaps), started here when missing;
# and the start of a player's own song's level (a four-minute Ogg made here from level 10's
# track, added with `kestrune-chart song add`): the worst picture gap and the lowest logic rate
# in its first seconds, while the song is decoded.
#   bench/perf.sh [--build DIR] [--runs N] [--level-seconds S] [--audio-only | --song-only]
# --level-seconds stops each level run after S seconds (default: the whole level, ~4 minutes);
# the GL and software level runs go side by side, each on its own Xvfb display.
# Needs xvfb, xdotool and pulseaudio (`./kestrune.sh bench` installs them, builds and runs this).
set -u
build=build
runs=7
level_seconds=0
audio_only=""
song_only=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --level-seconds) level_seconds=$2; shift 2 ;;
    --audio-only) audio_only=1; shift ;;
    --song-only) song_only=1; shift ;;
    *) echo "usage: bench/perf.sh [--build DIR] [--runs N] [--level-seconds S] [--audio-only | --song-only]" >&2; exit 2 ;;
  esac
done
game=$build/app/kestrune
floor=$build/bench/sdl/first_frame
wake_floor=$build/bench/sdl/wake_floor
gaps_tool=$build/bench/sdl/audio_gaps
chart_tool=$build/tools/chart/kestrune-chart
for p in "$game" "$floor" "$wake_floor" "$gaps_tool" "$chart_tool"; do
  [ -x "$p" ] || { echo "perf: $p is missing; build first" >&2; exit 1; }
done
command -v Xvfb >/dev/null && command -v xdotool >/dev/null ||
  { echo "perf: needs Xvfb and xdotool (apt-get install xvfb xdotool)" >&2; exit 1; }

work=$(mktemp -d /tmp/kestrune-perf.XXXXXX)
pids=()
pulse_module=""
pulse_started=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "$pulse_module" ] && pactl unload-module "$pulse_module" 2>/dev/null
  [ -n "$pulse_started" ] && pulseaudio -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# A data folder of our own: no records or settings of the player's are touched.
export XDG_DATA_HOME=$work/data

# Starts an Xvfb on a display nobody uses and sets $display_number; the display is ours once
# its lock file names our server.
start_xvfb() {
  for _ in $(seq 20); do
    local n=$(( 300 + RANDOM % 600 ))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
    local xpid=$!
    for _ in $(seq 100); do
      if [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$n-lock")" = "$xpid" ] &&
         DISPLAY=:$n xdotool getdisplaygeometry >/dev/null 2>&1; then
        pids+=("$xpid")
        display_number=$n
        return 0
      fi
      kill -0 "$xpid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$xpid" 2>/dev/null
  done
  echo "perf: no Xvfb could be started" >&2
  exit 1
}
start_xvfb
base=$display_number
start_xvfb
second=$display_number

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "nan" }'; }

# Milliseconds from starting PROGRAM to its first presented frame.
first_frame_ms() {  # DISPLAY PROGRAM [ENV...]
  local display=$1 prog=$2 log=$work/first.$RANDOM
  shift 2
  local t0
  t0=$(date +%s%N)
  env DISPLAY="$display" KES_STATS=1 "$@" "$prog" 2>"$log" &
  local pid=$!
  local line=""
  for _ in $(seq 2000); do
    line=$(grep -m1 'first frame presented at' "$log" 2>/dev/null) && break
    sleep 0.005
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ -n "$line" ] || { echo nan; return; }
  local t1
  t1=$(sed 's/.* at \([0-9]*\) ns.*/\1/' <<<"$line")
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) / 1e6 }'
}

# --song-only: that stage alone; --audio-only: the sound alone.
[ -n "$song_only" ] && audio_only=1
if [ -z "$audio_only" ]; then
echo "== cold start: $runs runs each, side by side, GL renderer"
: >"$work/floor" ; : >"$work/game"
for _ in $(seq "$runs"); do
  first_frame_ms ":$base" "$floor" >>"$work/floor"
  first_frame_ms ":$base" "$game" >>"$work/game"
done
floor_ms=$(median <"$work/floor")
game_ms=$(median <"$work/game")
echo "floor (first_frame): $(tr '\n' ' ' <"$work/floor")-> median $floor_ms ms"
echo "game:                $(tr '\n' ' ' <"$work/game")-> median $game_ms ms"
awk -v g="$game_ms" -v f="$floor_ms" 'BEGIN { printf "cold start ratio: %.2f\n", g / f }'

fi

# One whole run: splash -> songs -> arrows (the song changes) -> level 10, then the level.
play_run() {  # DISPLAY LOG [ENV...]
  local display=$1 log=$2
  shift 2
  : >"$log"
  # Appended to, so that the markers written below stay in order with the figures.
  # hack=1 takes every note at the hit line, so that the level is played to its end.
  env DISPLAY="$display" KES_STATS=1 "$@" "$game" --set hack=1 2>>"$log" &
  local gpid=$!
  echo "$gpid" >"$log.pid"
  local wid WIDTH HEIGHT
  game_window "$display" || { echo "perf: $display: no window" >&2; kill "$gpid"; return; }
  sleep 2
  tap() { game_tap "$display" "$1" "$2"; }
  # Waits (up to $2 seconds) for a figures line of scene $1 written after the call.
  wait_scene() {
    wait_stats "$log" "$1" "$2" && return 0
    echo "perf: $display: no $1 within $2 s" >&2
    return 1
  }
  # Resident memory five times a second, with the phase it falls in.
  echo menus >"$log.phase"
  (while kill -0 "$gpid" 2>/dev/null; do
     echo "$(cat "$log.phase" 2>/dev/null) $(awk '/VmRSS/ { print $2 }' "/proc/$gpid/status" 2>/dev/null)"
     sleep 0.2
   done >"$log.rss") &
  local ok=1
  tap 360 800              # splash -> albums
  wait_scene rm_Albunes 20 || ok=0
  sleep 1
  tap 360 690              # first album -> songs
  wait_scene rm_menu 20 || ok=0
  sleep 2
  echo "arrows" >>"$log"
  echo arrows >"$log.phase"
  for _ in $(seq 10); do tap 630 1090; sleep 1.5; done  # ten songs on: back at level 1
  tap 90 1090; sleep 2     # one back: level 10
  echo "level" >>"$log"
  echo level >"$log.phase"
  tap 360 690              # the cover: level 10
  wait_scene Niveles 30 || ok=0
  # The lateness floor beside the level: a thread that only waits, as the logic thread does.
  local fpid=""
  if [ -n "${floor_log:-}" ]; then
    "$wake_floor" 400 2>"$floor_log" &
    fpid=$!
  fi
  local waited=0 limit=$level_seconds
  [ "$limit" -gt 0 ] || limit=400
  while [ "$ok" -eq 1 ] && kill -0 "$gpid" 2>/dev/null && [ "$waited" -lt "$limit" ]; do
    sleep 1
    waited=$((waited + 1))
    # Back on the song screen after the level: done.
    if awk '/^level$/ { l = 1 } l && /Niveles/ { n = 1 } n && /rm_menu/ { f = 1 } END { exit !f }' "$log"; then break; fi
  done
  [ -n "$fpid" ] && kill "$fpid" 2>/dev/null
  grep VmHWM "/proc/$gpid/status" | awk '{ print "peak " $2 }' >>"$log"
  kill "$gpid" 2>/dev/null
  wait "$gpid" 2>/dev/null
}

if [ -z "$audio_only" ]; then
echo "== song changes and level 10 (GL and software renderer side by side)"
floor_log=$work/floor.log play_run ":$base" "$work/gl.log" &
p1=$!
play_run ":$second" "$work/sw.log" KES_SOFTWARE=1 &
p2=$!
wait $p1 $p2

report() {  # NAME LOG
  local name=$1 log=$2
  local peak
  peak=$(awk '/^peak / { print int($2 / 1024) }' "$log")
  # Song changes: the worst gap over the seconds of the arrows.
  local gap
  gap=$(awk '/^arrows$/ { a = 1 } /^level$/ { a = 0 } a && /rm_menu/ && match($0, /worst picture gap [0-9.]+/) {
          v = substr($0, RSTART + 18, RLENGTH - 18) + 0; if (v > m) m = v } END { printf "%.1f", m }' "$log")
  # The level: every full second of the play scene but its first two (the fade in).
  awk '/Niveles/' "$log" | sed 1,2d | sed '$d' >"$log.level"
  local n
  n=$(wc -l <"$log.level")
  local cpu logic rate late
  cpu=$(grep -o 'CPU [0-9.]*' "$log.level" | awk '{ print $2 }' | median)
  logic=$(grep -o 'logic thread [0-9.]*' "$log.level" | awk '{ print $3 }' | median)
  rate=$(grep -o ': [0-9]* frames/s' "$log.level" | awk '{ print $2 }' | sort -n | head -1)
  late=$(grep -o 'worst lateness [0-9]*' "$log.level" | awk '{ print $3 }' | sort -n | tail -1)
  # The worst of a typical second: one late frame in a run shows in $late, this is the rule.
  late_typical=$(grep -o 'worst lateness [0-9]*' "$log.level" | awk '{ print $3 }' | median)
  echo "$name: level 10 over $n s: CPU of the game's threads ${cpu} % of a core (median), logic thread ${logic} %;"
  echo "$name:   logic rate at least ${rate} frames/s; worst lateness ${late} us (a second's worst: median ${late_typical} us); peak memory ${peak} MB"
  # Heard-sync: how far the game's clock stood from the music heard, the worst of each second.
  local sync_typical sync_worst
  sync_typical=$(grep -o 'sync error worst [0-9.]*' "$log.level" | awk '{ print $4 }' | median)
  sync_worst=$(grep -o 'sync error worst [0-9.]*' "$log.level" | awk '{ print $4 }' | sort -n | tail -1)
  echo "$name:   heard-sync error: a second's worst median ${sync_typical} ms, worst ${sync_worst} ms"
  echo "$name: song changes: worst picture gap ${gap} ms"
  awk 'NF == 2 && $2 > m[$1] { m[$1] = $2 } END {
         printf "'"$name"': most resident memory: menus %d MB, song changes %d MB, level %d MB\n",
           m["menus"] / 1024, m["arrows"] / 1024, m["level"] / 1024 }' "$log.rss"
}
report "GL" "$work/gl.log"
# The floor ran beside the GL level: what any thread waiting so would have seen.
grep -o 'worst lateness [0-9]*' "$work/floor.log" | awk '{ print $3 }' >"$work/floor.late"
echo "floor (wake_floor beside the GL level, $(wc -l <"$work/floor.late") s): worst lateness" \
  "$(sort -n "$work/floor.late" | tail -1) us (a second's worst: median $(median <"$work/floor.late") us)"
report "software" "$work/sw.log"
fi
keep() { if [ -n "${KES_PERF_KEEP:-}" ]; then cp "$work"/*.log "$KES_PERF_KEEP"/ 2>/dev/null; fi; }
keep

if [ -n "$song_only" ] || [ -z "$audio_only" ]; then
  # shellcheck source=bench/song_start.sh
  . "$(dirname "$0")/song_start.sh"
  song_start ":$base"
  keep
fi
[ -n "$song_only" ] && exit 0

# The sound under load: level 10 once more, its output going to a null sink whose monitor is
# recorded from the level's first figures to its end, with eight threads spinning beside it.
echo "== audio gaps: level 10 through a PulseAudio null sink, eight busy threads"
if ! command -v pulseaudio >/dev/null || ! command -v parec >/dev/null; then
  echo "audio gaps: not measured (needs pulseaudio and pulseaudio-utils)"
  exit 0
fi
if ! pactl info >/dev/null 2>&1; then
  # Our own server, for this run only (it warns when started as root; it runs all the same).
  pulseaudio -D -n --exit-idle-time=-1 --load=module-native-protocol-unix >/dev/null 2>&1 &&
    pulse_started=1
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
fi
pulse_module=$(pactl load-module module-null-sink sink_name=kes_bench rate=44100 channels=2 2>/dev/null) || {
  echo "audio gaps: not measured (no PulseAudio server could be started)"
  exit 0
}
busy=()
for _ in $(seq 8); do (while :; do :; done) & busy+=($!); pids+=($!); done
alog=$work/audio.log
SDL_AUDIODRIVER=pulseaudio PULSE_SINK=kes_bench play_run ":$base" "$alog" SDL_AUDIODRIVER=pulseaudio PULSE_SINK=kes_bench &
arun=$!
rec=""
while kill -0 "$arun" 2>/dev/null; do
  if [ -z "$rec" ] && awk '/^level$/ { l = 1 } l && /stats: Niveles/ { f = 1 } END { exit !f }' "$alog" 2>/dev/null; then
    parec -d kes_bench.monitor --raw --format=s16le --rate=44100 --channels=2 >"$work/level.raw" &
    rec=$!
    pids+=("$rec")
  fi
  sleep 0.2
done
[ -n "$rec" ] && kill "$rec" 2>/dev/null
for p in "${busy[@]}"; do kill "$p" 2>/dev/null; done
if [ -s "$work/level.raw" ]; then
  # The recording begins with the level's first figures, a second or so into its track; after
  # the track come the level's jingles, with quiet between them. So only the track is searched,
  # up to two seconds before its end.
  track=$("$chart_tool" render 10 "$work/track.wav" | sed -n 's/.*, \([0-9.]*\) s$/\1/p')
  rm -f "$work/track.wav"
  if [ -n "$track" ]; then
    "$gaps_tool" "$work/level.raw" --seconds "$(awk -v t="$track" 'BEGIN { print (t > 2 ? t - 2 : t) }')"
  else
    "$gaps_tool" "$work/level.raw"  # the whole recording, jingles and all
  fi
  echo "the game's own count (KES_STATS): $(grep -o 'audio gaps [0-9]*, block [0-9]* frames, short slice [a-z-]*' "$alog" | tail -1)"
else
  echo "audio gaps: not measured (nothing recorded)"
fi
keep
