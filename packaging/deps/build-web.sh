#!/usr/bin/env bash
# Builds the browser build's libraries with Emscripten, from Debian's own source packages:
#   packaging/deps/build-web.sh DEPSDIR
# SDL2, FreeType, SDL2_ttf, zlib, libzip, kissfft and libebur128 are built static and installed
# under DEPSDIR/prefix, and for the songs' decoder (a module of its own, run in a Web Worker)
# libsndfile with libogg, libvorbis, FLAC, Opus, mpg123 and lame, and libsamplerate; the header-only libraries the game uses (SimpleIni, nlohmann-json, stb)
# are linked in from the
# machine's own packages under DEPSDIR/prefix/include. A library already built is not built
# again, so a second run takes seconds. Emscripten's environment (a writable copy of its cache)
# comes from packaging/deps/web-env.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Physical: the stamps name source folders, and a link to a shared cache must match them.
deps=$(mkdir -p "${1:?usage: $0 DEPSDIR}" && cd "$1" && pwd -P)
# shellcheck source=web-env.sh
. "$here/web-env.sh" "$deps"
prefix=$deps/prefix
jobs=${KES_JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$prefix/include" "$deps/build"

mapfile -t srcs < <("$here/debian-sources.sh" "$deps" libsdl2 freetype libsdl2-ttf zlib libzip \
  kissfft libebur128)
mapfile -t audio < <("$here/debian-sources.sh" "$deps" libogg libvorbis flac opus mpg123 lame \
  libsndfile libsamplerate)

# A library is built when its stamp names its source folder (a new Debian version builds again)
# and its recipe file holds the options it was built with (a changed recipe builds again on every
# machine with a cache). Two files: a script from before the recipes still reads the stamp alone.
built() {  # built NAME SOURCE [options...]
  local name=$1 src=$2
  shift 2
  [ "$(cat "$prefix/.built-$name" 2>/dev/null)" = "$src" ] &&
    [ -f "$prefix/.built-$name.recipe" ] &&
    [ "$(cat "$prefix/.built-$name.recipe")" = "$(printf '%s\n' "$@")" ]
}
mark_built() {  # mark_built NAME SOURCE [options...]
  local name=$1 src=$2
  shift 2
  printf '%s\n' "$@" >"$prefix/.built-$name.recipe"
  echo "$src" >"$prefix/.built-$name"
}

build_one() {  # build_one NAME SOURCE [cmake options...]
  local name=$1 src=$2
  shift 2
  if built "$name" "$src" "$@"; then return 0; fi
  echo "build-web: building $name from $src" >&2
  local start=$SECONDS configured
  rm -rf "$deps/build/$name"
  emcmake cmake -S "$src" -B "$deps/build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" >"$deps/build/$name.log" 2>&1 ||
    { tail -n 30 "$deps/build/$name.log" >&2; return 1; }
  configured=$SECONDS
  cmake --build "$deps/build/$name" -j "$jobs" >>"$deps/build/$name.log" 2>&1 &&
    cmake --install "$deps/build/$name" >>"$deps/build/$name.log" 2>&1 ||
    { tail -n 30 "$deps/build/$name.log" >&2; return 1; }
  mark_built "$name" "$src" "$@"
  echo "build-web: $name built in $((SECONDS - start)) s ($((configured - start)) s configuring)" >&2
}

# Libraries that need none of the others build side by side: most of SDL2's time is CMake's
# configure checks, one emcc run after another, which leave the other cores idle.
# shellcheck source=lib.sh
. "$here/lib.sh"

# zlib: its C files compiled straight into a static library. (Its CMake build wants the
# Windows resource files that Debian's source leaves out, and renames files in the source.)
# Its names carry zlib's own z_ prefix: FreeType holds a copy of zlib of its own, and both are
# linked into one program (z_errmsg, zlib's one name that the prefix leaves, is renamed too).
# libzip is built again on a new zlib.
build_zlib() {  # build_zlib SOURCE
  local src=$1 stamp=$prefix/.built-zlib bdir=$deps/build/zlib
  if [ "$(cat "$stamp" 2>/dev/null)" = "$(basename "$src") z_prefix" ]; then return 0; fi
  rm -rf "$bdir" && mkdir -p "$bdir" "$prefix/include" "$prefix/lib"
  rm -f "$prefix/.built-libzip"
  sed 's/^#define ZCONF_H$/#define ZCONF_H\n#define Z_PREFIX 1/' "$src/zconf.h.in" >"$bdir/zconf.h"
  grep -q '^#define Z_PREFIX 1' "$bdir/zconf.h" || { echo "build-web: zconf.h has no ZCONF_H line" >&2; return 1; }
  local f
  # The gz* file functions are left out: the game inflates archives in memory.
  for f in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -DZ_PREFIX -Dz_errmsg=z_prefixed_errmsg -I"$bdir" -I"$src" -c "$src/$f.c" -o "$bdir/$f.o" || return 1
  done
  rm -f "$prefix/lib/libz.a"
  emar rcs "$prefix/lib/libz.a" "$bdir"/*.o && cp "$src/zlib.h" "$bdir/zconf.h" "$prefix/include/"
  echo "$(basename "$src") z_prefix" >"$stamp"
}

# Opus: its configure script (1.3.1's tarball lacks a file its CMake build includes), with no
# run-time CPU detection or intrinsics, which WebAssembly has none of. Its config.sub predates
# Emscripten's name, so it is told of a plain cross build: emconfigure's emcc does the rest.
build_opus() {  # build_opus SOURCE
  local src=$1 bdir=$deps/build/opus
  local flags=(--host=i686-pc-linux-gnu --prefix="$prefix" --disable-shared --enable-static
    --disable-doc --disable-extra-programs --disable-rtcd --disable-intrinsics
    --disable-stack-protector --disable-hardening)
  if built opus "$src" "${flags[@]}"; then return 0; fi
  echo "build-web: building opus from $src" >&2
  local start=$SECONDS
  rm -rf "$bdir" && mkdir -p "$bdir"
  { (cd "$bdir" && emconfigure "$src/configure" "${flags[@]}" &&
    emmake make -j "$jobs" && emmake make install)
  } >"$deps/build/opus.log" 2>&1 || { tail -n 30 "$deps/build/opus.log" >&2; return 1; }
  mark_built opus "$src" "${flags[@]}"
  echo "build-web: opus built in $((SECONDS - start)) s" >&2
}

# lame: its configure script (it has no CMake build), the library alone. libsndfile's MP3
# support asks for it beside mpg123 though the game only reads MP3s; its own MP3 decoder is left
# out, mpg123 decodes.
build_lame() {  # build_lame SOURCE
  local src=$1 bdir=$deps/build/lame
  local flags=(--host=i686-pc-linux-gnu --prefix="$prefix" --disable-shared --enable-static
    --disable-frontend --disable-gtktest --disable-decoder --disable-analyzer-hooks --disable-cpml)
  if built lame "$src" "${flags[@]}"; then return 0; fi
  echo "build-web: building lame from $src" >&2
  local start=$SECONDS
  rm -rf "$bdir" && mkdir -p "$bdir"
  { (cd "$bdir" && emconfigure "$src/configure" "${flags[@]}" &&
    emmake make -j "$jobs" -C libmp3lame && emmake make -C libmp3lame install &&
    emmake make -C include install)
  } >"$deps/build/lame.log" 2>&1 || { tail -n 30 "$deps/build/lame.log" >&2; return 1; }
  mark_built lame "$src" "${flags[@]}"
  echo "build-web: lame built in $((SECONDS - start)) s" >&2
}

# The songs' decoder: only the libraries, static, none of their programs, tests or documents.
nothing=(-DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF)
# CMake's type-size checks cannot read Emscripten's objects: WebAssembly's sizes are given.
sizes() {  # sizes VARIABLE=BYTES...
  local v
  for v in "$@"; do echo "-DHAVE_${v%%=*}=TRUE" "-D$v"; done
}
songs_decoder() {
  # shellcheck disable=SC2046  # one word each
  build_one ogg "${audio[0]}" "${nothing[@]}" -DINSTALL_DOCS=OFF $(sizes INT16_SIZE=2 \
    UINT16_SIZE=2 U_INT16_SIZE=2 INT32_SIZE=4 UINT32_SIZE=4 U_INT32_SIZE=4 INT64_SIZE=8 \
    SHORT_SIZE=2 INT_SIZE=4 LONG_SIZE=4 LONG_LONG_SIZE=8)
  build_one vorbis "${audio[1]}" "${nothing[@]}"
  build_one flac "${audio[2]}" "${nothing[@]}" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF \
    -DWITH_FORTIFY_SOURCE=OFF -DWITH_ASM=OFF -DWITH_AVX=OFF
  build_opus "${audio[3]}"
  # mpg123's generic C decoder (WebAssembly is no processor it has assembly for), the library
  # alone: no programs, no audio output library.
  # (Its build calls check_type_size without including it: it is included for it. It knows of
  # no FPU on a processor it does not know, and would build the fixed-point decoder, which gives
  # no float output: libsndfile asks for floats.)
  echo 'include(CheckTypeSize)' >"$deps/build/mpg123-checks.cmake"
  build_one mpg123 "${audio[4]}/ports/cmake" "${nothing[@]}" -DBUILD_PROGRAMS=OFF \
    -DBUILD_LIBOUT123=OFF -DCMAKE_PROJECT_mpg123_INCLUDE="$deps/build/mpg123-checks.cmake" \
    -DSIZEOF_LONG=4 -DSIZEOF_OFF_T=8 -DHAVE_FPU=ON
  build_lame "${audio[5]}"
  # A new codec library builds libsndfile again.
  if [ "$prefix/.built-mpg123" -nt "$prefix/.built-sndfile" ] ||
    [ "$prefix/.built-lame" -nt "$prefix/.built-sndfile" ]; then
    rm -f "$prefix/.built-sndfile"
  fi
  # mpg123's header names its 64-bit-offset functions (mpg123_open_handle_64...) only with
  # 64-bit file offsets asked for: without them libsndfile would call its long-offset ones.
  # shellcheck disable=SC2046
  build_one sndfile "${audio[6]}" "${nothing[@]}" -DCMAKE_C_FLAGS=-D_FILE_OFFSET_BITS=64 \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DENABLE_CPACK=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DINSTALL_MANPAGES=OFF \
    -DINSTALL_PKGCONFIG_MODULE=OFF -DBUILD_REGTEST=OFF $(sizes SIZEOF_INT64_T=8 SIZEOF_LONG=4 \
    SIZEOF_LONG_LONG=8 SIZEOF_SSIZE_T=4 SIZEOF_WCHAR_T=4 SIZEOF_VOIDP=4 SIZEOF_OFF_T=8)
  # Only the fastest sinc converter, the one the game resamples with: the better ones' tables
  # would be 1.4 MB of the decoder's download.
  build_one samplerate "${audio[7]}" "${nothing[@]}" -DLIBSAMPLERATE_EXAMPLES=OFF \
    -DLIBSAMPLERATE_INSTALL=ON -DLIBSAMPLERATE_ENABLE_SINC_MEDIUM_CONVERTER=OFF \
    -DLIBSAMPLERATE_ENABLE_SINC_BEST_CONVERTER=OFF
}

# SDL2 links libsamplerate for its own resampling whenever it finds it in the prefix, which
# hangs on which library finished first; SDL's built-in resampler serves the game.
beside build_one sdl2 "${srcs[0]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_LIBSAMPLERATE=OFF
others() {
  build_one freetype "${srcs[1]}" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  # Song archives: zlib and libzip, static, without the optional compressors and crypto.
  build_zlib "${srcs[3]}"
  # CMake's type-size checks cannot read Emscripten's objects: the sizes are given.
  build_one libzip "${srcs[4]}" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 -DHAVE_SIZEOF_SIZE_T=TRUE -DSIZEOF_SIZE_T=4 \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF \
    -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF \
    -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  build_one kissfft "${srcs[5]}" -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON -DKISSFFT_TEST=OFF \
    -DKISSFFT_TOOLS=OFF -DKISSFFT_OPENMP=OFF
  build_one ebur128 "${srcs[6]}" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DENABLE_TESTS=OFF
}
beside others
# The songs' decoder's libraries need none of the game's.
beside songs_decoder
wait_beside
# SDL2_ttf links SDL2 and FreeType.
build_one sdl2-ttf "${srcs[2]}" -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF
# Header-only libraries: the machine's own copies, seen by the browser build without letting
# the rest of /usr/include in.
for h in SimpleIni.h nlohmann stb; do
  if [ ! -e "/usr/include/$h" ]; then
    echo "build-web: /usr/include/$h is missing (libsimpleini-dev, nlohmann-json3-dev, libstb-dev)" >&2
    exit 1
  fi
  ln -sfn "/usr/include/$h" "$prefix/include/$h"
done
echo "$prefix"
