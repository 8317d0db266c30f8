#!/usr/bin/env bash
# One entry point for players, authors and CI:
#   ./kestrune.sh play    install what is missing, build, start the game
#   ./kestrune.sh test    install what is missing, build, run every test (also under ASan+UBSan)
#   ./kestrune.sh build   install what is missing and build only
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libsimpleini-dev libcli11-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-league-spartan fonts-dejavu-core
)
TEST_PACKAGES=(clang-14 libclang-rt-14-dev)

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

JOBS=$(nproc 2>/dev/null || echo 2)

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

case "${1:-play}" in
  play)
    install_missing "${PACKAGES[@]}"
    build build -DKES_BUILD_TESTS=OFF -DKES_BUILD_BENCH=OFF
    exec ./build/app/kestrune "${@:2}"
    ;;
  build)
    install_missing "${PACKAGES[@]}"
    build build
    ;;
  test)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    # No display or sound card is needed: SDL runs on its dummy drivers.
    export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
    export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
    build build
    (cd build && ctest --output-on-failure -j "$JOBS" --timeout 600)
    echo "== the same tests under AddressSanitizer + UndefinedBehaviorSanitizer"
    build build-asan -DKES_SANITIZE=ON -DKES_BUILD_BENCH=OFF
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
       ctest --output-on-failure -j "$JOBS" --timeout 1200)
    ;;
  *)
    echo "usage: $0 play|test|build" >&2; exit 2
    ;;
esac
