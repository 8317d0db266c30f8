#!/usr/bin/env bash
# Soak: every level on every difficulty, back to back through the menus, round after round,
# once with a perfect player (--autoplay) and once with a bad player who misses and fails.
# On the way the perfect player pauses and resumes, restarts a level and leaves one through
# the pause menu; the bad player restarts after failing and goes back to the menu.
#
#   tests/stress/soak.sh --sim build-asan/tools/sim/kestrune-sim [--probe-sim PROGRAM]
#                        [--rounds N] [--levels N] [--short] [--out DIR]
#
# The simulator (an ASan build finds memory errors, and LeakSanitizer leaks at its exit) runs
# one generated script per player. Its resident memory is sampled every 600 frames; from the
# second round on (the first fills caches and the sanitizer's quarantine), the trend of each
# round's median sample (a least-squares line over the rounds) may rise at most 2 MB from round 2
# to the last: 2 MB over the short run's one round, 0.7 MB a round over five. A round's peak is
# printed but not judged: it is a single sample, which the allocator's noise moves.
# --short: three rounds over levels 1 and 2 (the test command's run).
#
# The script is built from `tapon` actions block by block: each level's block is first run on
# its own (a probe from the song screen) to learn when the level fails or ends, so the soak's
# script taps the pause buttons and the arrows only when they are there. The probes may use a
# faster build of the simulator (--probe-sim); the game runs the same either way. The simulator stops
# with an error when a tap finds nothing to tap, so a script out of step fails the soak.
set -euo pipefail

SIM="" PROBE_SIM="" ROUNDS=3 LEVELS=10 OUT=""
while [ $# -gt 0 ]; do
  case $1 in
    --sim) SIM=$2; shift 2 ;;
    --probe-sim) PROBE_SIM=$2; shift 2 ;;
    --rounds) ROUNDS=$2; shift 2 ;;
    --levels) LEVELS=$2; shift 2 ;;
    --short) ROUNDS=3 LEVELS=2; shift ;;
    --out) OUT=$2; shift 2 ;;
    *) echo "soak.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$SIM" ] || { echo "soak.sh: --sim must name the kestrune-sim program" >&2; exit 2; }
PROBE_SIM=${PROBE_SIM:-$SIM}
[ "$ROUNDS" -ge 3 ] || { echo "soak.sh: at least 3 rounds (memory is compared from round 2)" >&2; exit 2; }
[ "$LEVELS" -ge 1 ] && [ "$LEVELS" -le 10 ] || { echo "soak.sh: --levels 1 to 10" >&2; exit 2; }
OUT=${OUT:-$(mktemp -d "${TMPDIR:-/tmp}/kes-soak.XXXXXX")}
mkdir -p "$OUT"
# A small quarantine: the default 256 MB of freed memory held back would read as growth.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:verify_asan_link_order=0:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

FPS=60
PROBE_BASE=100     # a probe opens the song screen at frame 2 and starts its block here
MAX_BLOCK=60000    # no level takes 1000 s
FIRST_TRY=15000    # most blocks end within this many frames; longer ones are probed again
AFTER_END=300      # frames on the song screen after a level before the next tap
ARROW_WAIT=120     # an arrow acts 40 frames after its release; the new song starts then
BUTTON_WAIT=60

# probe LEVEL DIFFICULTY PLAYER BLOCKFILE: runs the block alone; prints the frames (relative
# to the block's start) of the first failure and of the return to the song screen, or -1.
probe() {
  local level=$1 diff=$2 player=$3 block=$4 script="$OUT/probe.txt" data="$OUT/probe-data"
  local frames result
  for frames in $FIRST_TRY $MAX_BLOCK; do
    rm -rf "$data"
    { echo "2 goto rm_menu"
      awk -v b=$PROBE_BASE -v n=$frames '$1 < n { $1 = $1 + b; print }' "$block"; } >"$script"
    local flags=(--data "$data" --fps $FPS --frames $((PROBE_BASE + frames)) --set "nivel=$level"
                 --set "dificultad=$diff" --script "$script" --trace frame,events)
    [ "$player" = good ] && flags+=(--autoplay)
    "$PROBE_SIM" "${flags[@]}" >"$OUT/probe.jsonl"
    result=$(probe_result)
    # Done when the block is back on the song screen, or when a failure is all that is asked.
    case $result in *" -1") [ "$frames" -eq $MAX_BLOCK ] || { [ "${5:-}" = fail ] && [ "${result%% *}" -gt 0 ]; } || continue ;; esac
    echo "$result"
    return 0
  done
}

probe_result() {
  awk -v b=$PROBE_BASE '
    /"sound-start snd_fail/ && fail < 0 { match($0, /"frame":[0-9]+/); fail = substr($0, RSTART + 8, RLENGTH - 8) - b }
    /"scene rm_menu"/ { match($0, /"frame":[0-9]+/); f = substr($0, RSTART + 8, RLENGTH - 8) - b
                        if (f > 0 && end < 0) end = f }
    BEGIN { fail = -1; end = -1 } END { print fail, end }' "$OUT/probe.jsonl"
}

# The bad player presses a key every 150 frames, from FROM to TO. On INSANE it fires lane 3;
# on EASY and HARD, whose notes take random lanes, a hit would depend on the random numbers
# drawn before, so there it presses L, which is no lane of theirs: the block then fails at
# the same frame in the probe and in the soak.
BAD_KEY=J
bad_presses() { local f; for ((f = $1; f < $2; f += 150)); do echo "$f press $BAD_KEY"; echo "$((f + 1)) release $BAD_KEY"; done; }

# make_block LEVEL DIFFICULTY PLAYER VARIANT BLOCKFILE: writes the level's block (frames from
# the block's start, on the song screen) and prints its length (to the song screen again).
make_block() {
  local level=$1 diff=$2 player=$3 variant=$4 block=$5 fail end
  if [ "$diff" = INSANE ]; then BAD_KEY=J; else BAD_KEY=L; fi
  if [ "$player" = good ]; then
    { echo "0 tapon obj_portadas"
      if [ "$variant" -gt 0 ]; then
        echo "400 press ESCAPE"; echo "401 release ESCAPE"
        echo "460 tapon obj_pause_buttons boton=$variant"  # 1 resume, 2 restart, 3 back to menu
      fi; } >"$block"
  else
    { echo "0 tapon obj_portadas"; bad_presses 60 $MAX_BLOCK; } >"$block"
    read -r fail end < <(probe "$level" "$diff" bad "$block" fail)
    [ "$fail" -gt 0 ] || { echo "soak.sh: the bad player does not fail level $level on $diff" >&2; return 1; }
    { echo "0 tapon obj_portadas"; bad_presses 60 $((fail - 10))
      if [ $((variant % 2)) -eq 1 ]; then
        # Restart after the failure, fail again, then back to the menu.
        echo "$((fail + 90)) tapon obj_pause_buttons boton=2"
        bad_presses $((fail + 150)) $MAX_BLOCK
      fi; } >"$block"
    if [ $((variant % 2)) -eq 1 ]; then
      local first=$fail
      probe "$level" "$diff" bad "$block" >/dev/null
      # The second failure is the first one seen after the restart.
      awk -v from=$((first + 90)) -v b=$PROBE_BASE '
        /"sound-start snd_fail/ { match($0, /"frame":[0-9]+/); f = substr($0, RSTART + 8, RLENGTH - 8) - b
                                  if (f > from) { print f; exit } }' "$OUT/probe.jsonl" >"$OUT/second"
      fail=$(cat "$OUT/second")
      [ -n "$fail" ] || { echo "soak.sh: no second failure on level $level ($diff)" >&2; return 1; }
      { echo "0 tapon obj_portadas"; bad_presses 60 $((first - 10))
        echo "$((first + 90)) tapon obj_pause_buttons boton=2"
        bad_presses $((first + 150)) $((fail - 10)); } >"$block"
    fi
    echo "$((fail + 90)) tapon obj_pause_buttons boton=3" >>"$block"
  fi
  read -r fail end < <(probe "$level" "$diff" "$player" "$block")
  [ "$end" -gt 0 ] || { echo "soak.sh: level $level ($diff, $player player) never returns to the menu" >&2; return 1; }
  echo "$end"
}

DIFFS=(INSANE EASY HARD)  # a fresh data folder starts on INSANE; the button goes on to EASY, HARD

# generate PLAYER: writes $OUT/soak-PLAYER.txt and $OUT/rounds-PLAYER (the first frame of each
# round, and the last frame).
generate() {
  local player=$1 script="$OUT/soak-$1.txt" rounds="$OUT/rounds-$1" t
  : >"$rounds"
  { echo "# soak: $ROUNDS rounds, levels 1-$LEVELS, every difficulty, $player player"
    echo "10 tap 360 800"
    echo "100 tapon obj_portadas_2"; } >"$script"
  t=220
  local r d l len
  declare -A lengths
  for ((r = 1; r <= ROUNDS; r++)); do
    echo "$t" >>"$rounds"
    for d in 0 1 2; do
      for ((l = 1; l <= LEVELS; l++)); do
        local variant=$(((l + d) % 4)) key="$l-$d"
        if [ -z "${lengths[$key]:-}" ]; then
          make_block "$l" "${DIFFS[$d]}" "$player" "$variant" "$OUT/block-$player-$key" >"$OUT/len"
          lengths[$key]=$(cat "$OUT/len")
        fi
        awk -v t=$t '/^[0-9]/ { $1 = $1 + t; print }' "$OUT/block-$player-$key" >>"$script"
        t=$((t + lengths[$key] + AFTER_END))
        # The right arrow to the next level; after the last one, on round to level 1 again.
        local steps=1
        [ "$l" -eq "$LEVELS" ] && steps=$((10 - LEVELS + 1))
        for ((s = 0; s < steps; s++)); do echo "$t tapon obj_flecha frame=1" >>"$script"; t=$((t + ARROW_WAIT)); done
      done
      echo "$t tapon obj_button buton=7" >>"$script"
      t=$((t + BUTTON_WAIT))
    done
  done
  echo "$t" >>"$rounds"
}

# run PLAYER: the soak itself; prints the figures, fails on an error, a leak or growth.
run() {
  local player=$1 data="$OUT/data-$1" trace="$OUT/trace-$1.fifo" mem="$OUT/memory-$1"
  local last
  last=$(tail -1 "$OUT/rounds-$player")
  rm -rf "$data" "$trace"
  mkfifo "$trace"
  local flags=(--data "$data" --fps $FPS --frames "$last" --script "$OUT/soak-$player.txt"
               --trace frame,scene --trace-every 600)
  [ "$player" = good ] && flags+=(--autoplay)
  # Line-buffered, so each trace line arrives as its frame runs and the sample matches it.
  stdbuf -oL "$SIM" "${flags[@]}" >"$trace" 2>"$OUT/stderr-$player" &
  local pid=$! line frame rss
  : >"$mem"
  while IFS= read -r line; do
    frame=${line#*\"frame\":}; frame=${frame%%,*}
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && echo "$frame $rss" >>"$mem"
  done <"$trace"
  local status=0
  wait "$pid" || status=$?
  rm -f "$trace"
  if [ "$status" -ne 0 ]; then
    echo "soak ($player player): kestrune-sim failed with status $status:" >&2
    tail -40 "$OUT/stderr-$player" >&2
    return 1
  fi
  # Resident memory per round, in MB: the peak, shown, and the median of the round's samples,
  # judged. A round's peak is one sample, and the allocator's noise moves it by a megabyte or
  # more from one round to the next; the median of a few hundred samples moves with what the
  # game holds. From round 2 on (the first fills caches and the sanitizer's quarantine) the
  # medians' least-squares line over the rounds may rise by at most 2 MB from round 2 to the
  # last: 2 MB over one round on the short run, 0.7 MB a round over five.
  awk -v rounds="$OUT/rounds-$player" -v player="$player" -v frames="$last" '
    BEGIN { n = 0; while ((getline s < rounds) > 0) start[++n] = s; n-- }
    {
      for (r = n; r >= 1; r--) if ($1 >= start[r]) {
        if ($2 > peak[r]) peak[r] = $2
        sample[r, ++count[r]] = $2
        break
      }
    }
    function median(r,    i, j, k, v, a) {
      k = count[r]
      for (i = 1; i <= k; i++) a[i] = sample[r, i]
      for (i = 2; i <= k; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
      return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    END {
      line = sprintf("soak (%s player): %d rounds, %d frames; peak resident memory per round (MB):", player, n, frames)
      for (r = 1; r <= n; r++) line = line sprintf(" %.1f", peak[r] / 1024)
      line = line "; median:"
      sx = sy = sxx = sxy = m = 0
      for (r = 1; r <= n; r++) {
        if (count[r] == 0) { printf "soak (%s player): round %d has no memory samples\n", player, r; exit 1 }
        med[r] = median(r)
        line = line sprintf(" %.1f", med[r] / 1024)
        if (r >= 2) { m++; sx += r; sy += med[r]; sxx += r * r; sxy += r * med[r] }
      }
      slope = (m * sxy - sx * sy) / (m * sxx - sx * sx)
      growth = slope * (n - 2)
      print line sprintf("; trend from round 2 %+.2f MB", growth / 1024)
      if (growth > 2 * 1024) {
        printf "soak (%s player): the median resident memory rises %.2f MB a round from round 2 (%.1f MB over the run): memory grows\n", player, slope / 1024, growth / 1024
        exit 1
      }
    }' "$mem"
}

status=0
for player in good bad; do
  generate "$player"
  run "$player" || status=1
done
echo "soak: scripts, traces and memory samples in $OUT"
exit $status
