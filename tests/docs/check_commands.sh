#!/usr/bin/env bash
# Keeps the documented commands true: reads every ```sh block of README.md, CONTRIBUTING.md and
# docs/*.md. A block whose first line begins "# as written" runs whole, as it stands, with
# ./build/ meaning the build under test and /tmp/ a scratch folder. In every other block each
# command is checked against what exists: ./kestrune.sh's commands and stages, a program's
# options against its own --help, the scripts and files of the clone, CMake's options and
# CTest's test names.
#   tests/docs/check_commands.sh BUILD_DIR
set -uo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:?usage: check_commands.sh BUILD_DIR}" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kes-docs.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
checked=0
fail() {
  echo "$where: $*" >&2
  failures=$((failures + 1))
}

commands=" $(./kestrune.sh --help | sed -n 's/^  \([a-z][a-z, -]*[a-z]\) .*/\1/p' | tr ',' ' ' | tr '\n' ' ') "
stages=" $(./kestrune.sh --help | sed -n '/^Stages of test/,/^$/p' | sed -n 's/^  \([a-z]*\) .*/\1/p' | tr '\n' ' ') "
options=" $(sed -n 's/^option(\(KES_[A-Z_]*\).*/\1/p' CMakeLists.txt | tr '\n' ' ') "

# The program a documented path stands for, in the build under test.
program() {
  case $1 in
    ./build/* | build/*) echo "$build/${1#*build/}" ;;
    ./build-play/* | build-play/*) echo "$build/${1#*build-play/}" ;;
    kestrune-sim) echo "$build/tools/sim/kestrune-sim" ;;
    kestrune-chart) echo "$build/tools/chart/kestrune-chart" ;;
    kestrune-art) echo "$build/tools/art/kestrune-art" ;;
    *) return 1 ;;
  esac
}

# A word that stands for something to fill in, not for itself.
placeholder() { [[ $1 =~ [A-Z]{3,}|\<|\>|\.\.\.|…|\*|\$|\{|\[ ]]; }

check_program() {  # check_program PATH WORDS...: it exists, and its --help knows every option
  local exe=$1
  shift
  [ -x "$exe" ] || { fail "no program $exe"; return; }
  local sub=()
  # The chart tool's subcommands have their own help; `song` has a second level.
  if [[ $exe == */kestrune-chart ]]; then
    for w in "$@"; do
      [[ $w == -* ]] && break
      sub+=("$w")
      [ "$w" = song ] || break
    done
  fi
  local help
  if ! help=$("$exe" "${sub[@]}" --help 2>&1); then
    fail "$exe ${sub[*]} --help does not exit 0"
    return
  fi
  for w in "$@"; do
    [[ $w == --* ]] || continue
    local opt=${w%%=*}
    grep -q -- "$opt" <<<"$help" || fail "$exe ${sub[*]} has no option $opt"
  done
}

check_command() {  # check_command WORDS...
  [ $# -gt 0 ] || return 0
  checked=$((checked + 1))
  [ -z "${KES_DOCS_VERBOSE:-}" ] || echo "$where: $*"
  local first=$1
  shift
  case $first in
    ./kestrune.sh)
      local cmd=${1:-play}
      [[ $commands == *" $cmd "* ]] || { fail "./kestrune.sh has no command $cmd"; return; }
      if [ "$cmd" = test ]; then
        shift
        for s in "$@"; do
          [[ $stages == *" $s "* ]] || fail "./kestrune.sh test has no stage $s"
        done
      fi
      ;;
    ctest)
      local dir="" regex=""
      while [ $# -gt 0 ]; do
        case $1 in
          --test-dir) dir=$2; shift 2 ;;
          -R) regex=$2; shift 2 ;;
          *) shift ;;
        esac
      done
      regex=${regex//\'/}
      [ "$dir" = build ] && [ -n "$regex" ] || return 0
      local n
      n=$(ctest --test-dir "$build" -N -R "$regex" | sed -n 's/^Total Tests: //p')
      [ "${n:-0}" -gt 0 ] || fail "ctest -R $regex finds no test"
      ;;
    cmake)
      for w in "$@"; do
        [[ $w == -DKES_* ]] || continue
        local o=${w#-D}
        o=${o%%=*}
        [[ $options == *" $o "* ]] || fail "CMakeLists.txt has no option $o"
      done
      ;;
    clang-format-14)
      for w in "$@"; do
        [[ $w == -* ]] && continue
        placeholder "$w" || [ -f "$w" ] || fail "no file $w to format"
      done
      ;;
    tests/*.sh | tools/*.sh | bench/*.sh)
      [ -x "$first" ] || { fail "no script $first"; return; }
      for w in "$@"; do
        [[ $w == --* ]] || continue
        grep -q -- "${w%%=*}" "$first" || fail "$first has no option ${w%%=*}"
      done
      ;;
    *)
      local exe
      if exe=$(program "$first"); then check_program "$exe" "$@"; fi
      ;;
  esac
}

run_block() {  # run_block TEXT: the block as written, in scratch folders
  local text=$1
  [ -z "${KES_DOCS_VERBOSE:-}" ] || echo "$where: run as written"
  # /tmp/ first: the build under test may itself lie under /tmp/ (a fresh clone there).
  text=${text//\/tmp\//$scratch/}
  text=${text//.\/build\//$build/}
  local out
  if ! out=$(cd "$PWD" && HOME=$scratch/home XDG_DATA_HOME=$scratch/data TMPDIR=$scratch \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy bash -euo pipefail -c "$text" 2>&1); then
    fail "the block that runs as written failed:"$'\n'"$out"
  fi
  checked=$((checked + 1))
}

for doc in README.md CONTRIBUTING.md docs/*.md; do
  in=0
  block=""
  lineno=0
  start=0
  while IFS= read -r line || [ -n "$line" ]; do
    lineno=$((lineno + 1))
    if [ $in -eq 0 ]; then
      if [[ $line =~ ^[[:space:]]*\`\`\`sh[[:space:]]*$ ]]; then
        in=1
        block=""
        start=$lineno
      fi
      continue
    fi
    if [[ $line =~ ^[[:space:]]*\`\`\`[[:space:]]*$ ]]; then
      in=0
      where="$doc:$start"
      first=$(sed -n '1{s/^[[:space:]]*//;p}' <<<"$block")
      if [[ $first == "# as written"* ]]; then
        run_block "$block"
        continue
      fi
      # Each command: continuation lines joined, comments dropped, && and ; split.
      joined=$(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' <<<"$block")
      while IFS= read -r cmd; do
        cmd=${cmd%%  #*}
        cmd=${cmd%% # *}
        [[ $cmd =~ ^[[:space:]]*# ]] && continue
        cmd=${cmd//&&/;}
        IFS=';' read -ra parts <<<"$cmd"
        for part in "${parts[@]}"; do
          part=${part#"${part%%[![:space:]]*}"}
          part=${part#(}
          read -ra words <<<"$part"
          check_command "${words[@]}"
        done
      done <<<"$joined"
      continue
    fi
    block+="$line"$'\n'
  done <"$doc"
  [ $in -eq 0 ] || { where="$doc:$start"; fail "a block is never closed"; }
done

if [ $failures -gt 0 ]; then
  echo "$failures documented commands are stale" >&2
  exit 1
fi
[ $checked -gt 0 ] || { echo "no documented command found" >&2; exit 1; }
echo "$checked documented commands hold"
