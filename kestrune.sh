#!/usr/bin/env bash
# One entry point for players, authors and CI (./kestrune.sh --help lists the commands).
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'USAGE'
usage: ./kestrune.sh [COMMAND] [ARGS...]

Every command first installs the Debian packages it needs that are missing (apt-get).

  play [GAME ARGS...]   build the game in build-play/ and start it (the default command)
  test [STAGE...]       build and run the named test stages, or every stage when none is named
  build                 build the game, the tools, the tests and the benchmarks in build/
  bench [ARGS...]       build in build/ and measure the real game (bench/perf.sh)
  windows               cross-build the game for Windows and pack
                        build-mingw/kestrune-<version>-windows-x64.zip
  web                   build the browser version into build-web/site/
  serve [PORT]          build it if needed and serve it on http://127.0.0.1:PORT/ (8080)
  help, --help, -h      this text

Stages of test, in the order they run:
  format     every C++ file as .clang-format has it (clang-format-14)
  unit       the unit tests (build/, warnings as errors)
  asan       the unit tests under ASan+UBSan (build-asan/)
  fuzz       every fuzz target for 10 s from its seeds (build-fuzz/)
  soak       levels on every difficulty through the menus, under ASan
  analysis   clang-tidy and cppcheck over build/'s sources
  windows    the Windows cross build, its unit tests and the game under wine
  web        the browser build played by touch in headless Chromium

Each build folder keeps one set of options, so the commands run in any order and a switch
rebuilds only what changed: build-play/ is the player's build, build/ the developer's.
JOBS=N sets the number of parallel build jobs (default: every core).
USAGE
}

PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-ttf-dev libstb-dev
  libsimpleini-dev libcli11-dev nlohmann-json3-dev libzip-dev zlib1g-dev
  libkissfft-dev libebur128-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-league-spartan fonts-dejavu-core
  libsndfile1-dev libsamplerate0-dev libpulse-dev
)
# The test command's extra tools: the fuzzing build (clang, libFuzzer), static analysis, and
# the Windows cross build; wine runs the Windows tests when it can be installed.
# The Windows build: the cross compiler, and dpkg-dev to unpack the SDL libraries' Debian
# source packages (packaging/deps/build-mingw.sh builds them).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix dpkg-dev)
# The chart-format tests also read Debian's five-fret song folders.
TEST_PACKAGES=(clang-14 libclang-rt-14-dev clang-tidy cppcheck clang-format-14 googletest
               fretsonfire-songs-muldjord fretsonfire-songs-sectoid
               vorbis-tools flac opus-tools lame
               "${WINDOWS_PACKAGES[@]}")
# wine runs the Windows build: its unit tests, and the game on a virtual display (Xvfb), with
# xwininfo to find its window and ImageMagick to look at the screenshot.
OPTIONAL_TEST_PACKAGES=(wine wine64 xvfb x11-utils imagemagick)
# The performance bench (bench/perf.sh): the real game under a virtual display, driven by
# real input events, and its sound recorded through a PulseAudio null sink; oggenc makes the
# player's song whose level it starts.
BENCH_PACKAGES=(xvfb xdotool pulseaudio pulseaudio-utils vorbis-tools)
# The browser build: Emscripten, Debian's source packages of SDL2, FreeType and SDL2_ttf
# (dpkg-dev unpacks them), the JS optimiser's acorn; the art tool draws the icons natively.
# The site is made small for a phone's network: binaryen's wasm-opt shrinks the program,
# fonttools' pyftsubset the fonts, and brotli and gzip precompress every file.
WEB_PACKAGES=(emscripten node-acorn nodejs dpkg-dev binaryen fonttools brotli gzip)
# The browser test: Chromium driven by puppeteer-core from npm; python3's zipfile packs the
# songs test's archive.
WEB_TEST_PACKAGES=(chromium python3)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then sudo=sudo; else
      echo "Please install as root: apt-get install ${missing[*]}" >&2; exit 1
    fi
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# The options of each native build folder, every one given each time: a folder configured by
# one command and built by another keeps its cache, so nothing is rebuilt for a stale option.
folder_options() {  # folder_options DIR
  local common=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKES_FUZZ=OFF -DKES_BUILD_SDL=ON)
  case $1 in
    build-play) echo "${common[@]}" -DKES_BUILD_TESTS=OFF -DKES_BUILD_BENCH=OFF \
                  -DKES_WERROR=OFF -DKES_SANITIZE=OFF ;;
    build) echo "${common[@]}" -DKES_BUILD_TESTS=ON -DKES_BUILD_BENCH=ON \
             -DKES_WERROR=ON -DKES_SANITIZE=OFF ;;
    # clang compiles the sanitized build in about half of gcc's time (ASan and UBSan both
    # instrument every function), and its warnings are errors there too.
    build-asan) echo "${common[@]}" -DCMAKE_CXX_COMPILER=clang++-14 -DKES_BUILD_TESTS=ON \
                  -DKES_BUILD_BENCH=OFF -DKES_WERROR=ON -DKES_SANITIZE=ON ;;
    *) echo "kestrune.sh: no options for $1" >&2; return 1 ;;
  esac
}

build() {  # build DIR [cmake --build arguments...]
  local dir=$1; shift
  local options
  options=$(folder_options "$dir")
  # A folder made with another compiler is configured afresh: CMake would start it over by
  # itself, but without the options given.
  local compiler made
  compiler=$(sed -n 's/.*-DCMAKE_CXX_COMPILER=\([^ ]*\).*/\1/p' <<<"$options")
  compiler=$(command -v "${compiler:-c++}" || true)
  made=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)
  if [ -n "$made" ] && [ "$(command -v "$made" || true)" != "$compiler" ]; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  # shellcheck disable=SC2086  # the options are words without spaces
  cmake -S . -B "$dir" $options >/dev/null
  cmake --build "$dir" -j "$JOBS" "$@"
}

# ctest that fails when it finds no test: a stage that ran nothing has tested nothing.
run_ctest() {  # run_ctest DIR [ctest arguments...]
  local dir=$1; shift
  ctest --test-dir "$dir" --no-tests=error --output-on-failure -j "$JOBS" "$@"
}

# The stages of `test`. Each runs in a subshell of its own with errexit, so one failing stage
# does not hide the others; the summary gives each stage's result and time.
STAGE_REPORT=()
STAGES_FAILED=0
run_stage() {  # run_stage TITLE FUNCTION
  local title=$1 start=$SECONDS
  echo "== $title"
  ( "$2" ) &
  if wait $!; then
    STAGE_REPORT+=("ok      $(printf '%5d' $((SECONDS - start))) s  $title")
  else
    STAGE_REPORT+=("FAILED  $(printf '%5d' $((SECONDS - start))) s  $title")
    STAGES_FAILED=1
  fi
}

# The folders of the game's own sources, for the analysers.
ANALYSED=(platform state play charts songs screens assets game tools app)

test_format() {  # every C++ file of the repository as .clang-format has it (clang-format-14)
  local files
  mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h')
  [ ${#files[@]} -gt 0 ] || { echo "no C++ file found" >&2; return 1; }
  clang-format-14 --dry-run --Werror "${files[@]}"
  echo "${#files[@]} files formatted"
}

# The test command's own builds turn warnings into errors; the player's build does not.
test_unit() {
  build build
  run_ctest build --timeout 600
}

test_sanitized() {
  build build-asan
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan --timeout 1200
}

test_fuzz() {  # every fuzz target for 10 s from its seeds (fuzz/corpus/<target>, and those make_seeds makes)
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKES_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 -DKES_BUILD_SDL=OFF -DKES_BUILD_TESTS=OFF \
    -DKES_BUILD_BENCH=OFF -DKES_FUZZ_SECONDS=10 >/dev/null
  cmake --build build-fuzz -j "$JOBS" --target fuzz_ini fuzz_chart fuzz_script fuzz_calibration \
    fuzz_wav fuzz_cfg fuzz_settings fuzz_options fuzz_import_fix fuzz_sim_args fuzz_simfile fuzz_beatmap \
    fuzz_midi fuzz_archive fuzz_songs fuzz_autochart
  local status=0
  run_ctest build-fuzz/fuzz || status=$?
  grep -E '^[0-9]+/[0-9]+ Testing:|stat::number_of_executed_units' \
    build-fuzz/fuzz/Testing/Temporary/LastTest.log | sed 's/^/  /' || true
  return $status
}

test_soak() {  # levels 1-2 on every difficulty, three rounds through the menus, under ASan
  build build-asan
  build build --target kestrune-sim
  local status=0
  tests/stress/soak.sh --sim build-asan/tools/sim/kestrune-sim \
    --probe-sim build/tools/sim/kestrune-sim --short --out build-asan/soak |
    tee build-asan/soak.log || status=1
  # A soak that played no round has tested nothing.
  for player in good bad; do
    grep -Eq "^soak \($player player\): [1-9][0-9]* rounds" build-asan/soak.log ||
      { echo "the soak's $player player played no round" >&2; status=1; }
  done
  return $status
}

test_analysis() {  # clang-tidy (.clang-tidy) and cppcheck (.cppcheck-suppressions) on build's and the browser build's own sources
  local dirs filters=()
  build build
  # The browser's libraries (read below) build beside clang-tidy and cppcheck: most of their
  # time is configure checks, one compiler at a time, which leave the other cores idle. The
  # analysers yield to them (nice), so that the checks' single thread is not slowed.
  local deps_log=build/web-deps.log deps_pid
  with_deps_lock build-web/deps packaging/deps/build-web.sh build-web/deps >/dev/null 2>"$deps_log" &
  deps_pid=$!
  dirs=$(IFS='|'; echo "${ANALYSED[*]}")
  for d in "${ANALYSED[@]}"; do filters+=("--file-filter=$d/*"); done
  local status=0
  nice -n 10 run-clang-tidy-14 -p build -j "$JOBS" -quiet "$(pwd)/($dirs)/" 2>&1 |
    { grep -v -E '^(clang-tidy-14 |Suppressed [0-9]+ warnings|Use -header-filter|Use -system-headers)|[0-9]+ warnings? generated' || true; } ||
    status=1
  mkdir -p build/cppcheck
  nice -n 10 cppcheck --project=build/compile_commands.json "${filters[@]}" --std=c++20 \
    --enable=warning,performance,portability --inline-suppr \
    --suppressions-list=.cppcheck-suppressions --cppcheck-build-dir=build/cppcheck \
    -j "$JOBS" --quiet --error-exitcode=1 \
    --template='{file}:{line}: {severity}: {message} [{id}]' || status=1
  # The browser's own sources (app/web, platform/web) only emcc compiles: their commands from the
  # Emscripten build, with emcc's target and sysroot, checked the same way. Emscripten's browser
  # build has no threads, so statics are not guarded there, and clang-tidy then takes every
  # extern declaration in a header for a static that may be initialized late: that check is off.
  local deps_status=0
  wait "$deps_pid" || deps_status=$?
  cat "$deps_log" >&2
  [ "$deps_status" -eq 0 ] || { echo "the browser's libraries did not build" >&2; return 1; }
  web_configure
  (. packaging/deps/web-env.sh build-web/deps &&
     python3 tools/analysis/web_compile_db.py build-web/cmake build/web-analysis) || return 1
  run-clang-tidy-14 -p build/web-analysis -j "$JOBS" -quiet \
    -checks=-bugprone-dynamic-static-initializers 2>&1 |
    { grep -v -E '^(clang-tidy-14 |Suppressed [0-9]+ warnings|Use -header-filter|Use -system-headers)|[0-9]+ warnings? generated' || true; } ||
    status=1
  mkdir -p build/web-analysis/cppcheck
  cppcheck --project=build/web-analysis/compile_commands.json \
    --include=tools/analysis/cppcheck_web.h --std=c++20 \
    --enable=warning,performance,portability --inline-suppr \
    --suppressions-list=.cppcheck-suppressions --cppcheck-build-dir=build/web-analysis/cppcheck \
    -j "$JOBS" --quiet --error-exitcode=1 \
    --template='{file}:{line}: {severity}: {message} [{id}]' || status=1
  return $status
}

VERSION=$(sed -n 's/^project(kestrune VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
WINDOWS_ZIP=build-mingw/kestrune-$VERSION-windows-x64.zip

# One build of a libraries folder at a time: two builds into one folder (two checkouts linked to
# one shared cache, or two commands at once) would write over each other's files. The lock is a
# file inside the folder, so everything that shares the folder shares the lock (flock is
# util-linux's, on every Debian).
with_deps_lock() {  # with_deps_lock DEPS_DIR COMMAND...
  local dir=$1
  shift
  mkdir -p "$dir"
  flock "$dir/.lock" "$@"
}

# The Windows build (mingw-w64) in build-mingw: the SDL libraries from Debian's source
# packages once (cached in build-mingw/deps), then the game, packed into $WINDOWS_ZIP.
windows_zip() {  # windows_zip [cmake options...]
  # Each step checked by hand: callers test this function, which turns errexit off inside it.
  rm -f "$WINDOWS_ZIP"
  with_deps_lock build-mingw/deps env JOBS="$JOBS" packaging/deps/build-mingw.sh build-mingw/deps \
    >/dev/null || return 1
  # The program's icon, drawn by the art tool of a native build.
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || return 1
  cmake --build build -j "$JOBS" --target kestrune-art >/dev/null || return 1
  mkdir -p build-mingw
  build/tools/art/kestrune-art --ico build-mingw/kestrune.ico || return 1
  cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKES_BUILD_SDL=ON -DKES_BUILD_BENCH=OFF \
    -DKES_WINDOWS_ICON="$PWD/build-mingw/kestrune.ico" "$@" >/dev/null || return 1
  cmake --build build-mingw -j "$JOBS" --target kestrune || return 1
  (cd build-mingw && cpack -G ZIP >/dev/null) || return 1
  echo "Windows zip: $WINDOWS_ZIP"
}

test_windows() {  # the game and its unit tests for Windows, run under wine
  local status=0
  windows_zip -DKES_BUILD_TESTS=ON -DKES_WERROR=ON || return 1
  tests/windows/check_package.sh "$WINDOWS_ZIP" || status=1
  # The unit tests, the SDL front end's included (not the tools': those start the tools as
  # processes).
  local targets
  targets=$(cmake --build build-mingw --target help | sed -n 's/^\.\.\. //p' |
            grep -E '^(test_[a-z]+|[a-z]+_tests)$' |
            grep -v -E '^test_tools$' | tr '\n' ' ')
  # Keep going past a test program that does not compile, so the others still build and run.
  cmake --build build-mingw -j "$JOBS" --target $targets -- -k || status=$?
  if command -v wine64 >/dev/null || command -v wine >/dev/null; then
    # Each test program is one CTest test here, all its tests in one wine process (a wine start
    # costs more than most tests; tests/CMakeLists.txt). Now and then wine fails to start a
    # program under load (no output, 0.00 s): it is run again, up to three times, before it
    # counts as failed.
    WINEDEBUG=-all run_ctest build-mingw -E '_NOT_BUILT' --timeout 600 \
      --repeat until-pass:3 || status=$?
    if command -v Xvfb >/dev/null && command -v import >/dev/null; then
      echo "-- the game from $WINDOWS_ZIP under wine"
      tests/windows/game_under_wine.sh "$WINDOWS_ZIP" build-mingw/wine || status=1
    else
      echo "Xvfb or ImageMagick is missing: the Windows game was built, not run"
    fi
  else
    echo "wine is not installed: the Windows tests were built, not run"
  fi
  return $status
}

test_web() {  # the browser build played by touch in headless Chromium (tests/web/run.js; songs.js: the player's songs)
  web_build build
  build build --target kestrune-chart  # the desktop's charts, which the browser's must be
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  node --test tests/web/serve_test.js tests/web/decoder_test.js
  node tests/web/run.js --site build-web/site --out build-web/browser-test
  node tests/web/songs.js --site build-web/site --out build-web/browser-test
}

# npm comes with some builds of nodejs: Debian's own package only where there is none.
install_npm() {
  command -v npm >/dev/null || install_missing npm
}

# Each file of the site beside its brotli and gzip copies, which the server sends to a browser
# that takes them (app/web/serve.js; any static server that looks for FILE.br or FILE.gz can).
# Pictures are compressed already; a copy that is no smaller than its file is not kept.
web_precompress() {  # web_precompress SITE
  local f
  rm -f "$1"/*.br "$1"/*.gz
  for f in "$1"/*; do
    [ -f "$f" ] || continue
    case $f in *.png) continue ;; esac
    brotli -q 11 -f -o "$f.br" "$f"
    gzip -9 -n -c "$f" >"$f.gz"
    local size
    size=$(stat -c %s "$f")
    [ "$(stat -c %s "$f.br")" -lt "$size" ] || rm -f "$f.br"
    [ "$(stat -c %s "$f.gz")" -lt "$size" ] || rm -f "$f.gz"
  done
}

# The browser version into build-web/site: libraries from Debian's sources (cached under
# build-web/deps), the game with Emscripten, the icons by the art tool, and a service worker
# whose cache is named after this build's files; the art tool comes from the native build
# folder given (build-play for the player, build for the test command).
# The Emscripten build configured in build-web/cmake, its libraries from Debian's source
# packages (cached in build-web/deps).
web_configure() {
  with_deps_lock build-web/deps packaging/deps/build-web.sh build-web/deps >/dev/null
  (
    . packaging/deps/web-env.sh build-web/deps
    local prefix=$PWD/build-web/deps/prefix
    emcmake cmake -S . -B build-web/cmake -DCMAKE_BUILD_TYPE=Release -DKES_BUILD_TESTS=OFF \
      -DKES_BUILD_BENCH=OFF -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
      -DKES_WEB_SITE="$PWD/build-web/site" >/dev/null
  )
}

web_build() {  # web_build NATIVE_DIR
  local native=$1
  web_configure
  (
    . packaging/deps/web-env.sh build-web/deps
    cmake --build build-web/cmake -j "$JOBS"
  )
  build "$native" --target kestrune-art
  local site=build-web/site
  # 48: the page's own icon, fetched on every first visit; 192 and 512 for an installed copy.
  for size in 48 192 512; do "$native"/tools/art/kestrune-art --icon "$size" "$site/icon-$size.png"; done
  local version
  local later=() f  # the songs' decoder, when the prefix had libsndfile for it
  for f in decoder_worker.js kestrune-decoder.js kestrune-decoder.wasm; do
    [ -f "$site/$f" ] && later+=("$site/$f")
  done
  version=$(cat "$site"/kestrune.{js,wasm,data} "$site"/page.js "$site"/songs.js "$site"/audio_worklet.js "$site"/index.html "${later[@]}" | sha256sum | cut -c1-12)
  sed -i "s/^var VERSION = .*/var VERSION = 'kestrune-$version';/" "$site/sw.js"
  web_precompress "$site"
  echo "The browser version is in $site (./kestrune.sh serve to play it here)"
}

# The stages of test by name, in the order they run: name, function, title.
STAGES=(
  "format test_format formatting"
  "unit test_unit unit tests"
  "asan test_sanitized unit tests under ASan+UBSan"
  "fuzz test_fuzz fuzzing (short run)"
  "soak test_soak soak (short run, ASan)"
  "analysis test_analysis static analysis"
  "windows test_windows Windows: cross build, unit tests and the game under wine"
  "web test_web browser build in headless Chromium"
)

run_tests() {  # run_tests [STAGE...]: the named stages in their own order, or all of them
  local wanted=("$@") names=() entry
  for entry in "${STAGES[@]}"; do names+=("${entry%% *}"); done
  local w
  for w in "${wanted[@]}"; do
    [[ " ${names[*]} " == *" $w "* ]] ||
      { echo "kestrune.sh: no test stage '$w' (stages: ${names[*]})" >&2; exit 2; }
  done
  [ ${#wanted[@]} -gt 0 ] || wanted=("${names[@]}")
  local want=" ${wanted[*]} "
  has() { [[ $want == *" $1 "* ]]; }

  local packages=("${PACKAGES[@]}" "${TEST_PACKAGES[@]}")
  if has web; then packages+=("${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"); fi
  # The analysis reads the browser's own sources through the Emscripten build.
  if has analysis; then packages+=("${WEB_PACKAGES[@]}" python3); fi
  install_missing "${packages[@]}"
  if has web; then install_npm; fi
  if has windows; then
    (install_missing "${OPTIONAL_TEST_PACKAGES[@]}") ||
      echo "wine could not be installed: the Windows tests are built but not run"
  fi
  # No display or sound card is needed: SDL runs on its dummy drivers.
  export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  local name fn title
  for entry in "${STAGES[@]}"; do
    read -r name fn title <<<"$entry"
    if has "$name"; then run_stage "$title" "$fn"; fi
  done
  echo "== summary"
  printf '  %s\n' "${STAGE_REPORT[@]}"
  echo "  total $SECONDS s"
  [ "$STAGES_FAILED" -eq 0 ]
}

case "${1:-play}" in
  help|--help|-h)
    usage
    ;;
  play)
    install_missing "${PACKAGES[@]}"
    build build-play
    exec ./build-play/app/kestrune "${@:2}"
    ;;
  build)
    install_missing "${PACKAGES[@]}"
    build build
    ;;
  test)
    run_tests "${@:2}"
    ;;
  bench)
    install_missing "${PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    build build
    exec bench/perf.sh --build build "${@:2}"
    ;;
  windows)
    install_missing "${PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
    windows_zip -DKES_BUILD_TESTS=OFF -DKES_WERROR=OFF
    ;;
  web)
    install_missing "${PACKAGES[@]}" "${WEB_PACKAGES[@]}"
    web_build build-play
    ;;
  serve)
    install_missing "${PACKAGES[@]}" "${WEB_PACKAGES[@]}"
    [ -f build-web/site/kestrune.wasm ] || web_build build-play
    exec node app/web/serve.js build-web/site "${2:-8080}"
    ;;
  *)
    usage >&2; exit 2
    ;;
esac
