#!/usr/bin/env bash
# Cross-builds the game's SDL libraries for 64-bit Windows from Debian's own source packages:
#   packaging/deps/build-mingw.sh [DEPS_DIR]      (default: build-mingw/deps)
# SDL2, FreeType (static, inside SDL2_ttf.dll) and SDL2_ttf, and zlib and libzip (static, inside
# the game's programs), kissfft and libebur128 (static, for the sound measuring and the chart
# maker) are built with cmake/mingw-w64.cmake
# and installed into
# DEPS_DIR/prefix: bin/*.dll, lib/ (import libraries), include/, and their CMake and pkg-config
# files. Each library is built once; a stamp holding its source folder's name says it is done,
# so a second run costs nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
deps=$(mkdir -p "${1:-$root/build-mingw/deps}" && cd "${1:-$root/build-mingw/deps}" && pwd)
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64.cmake
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

mapfile -t srcs < <("$root/packaging/deps/debian-sources.sh" "$deps" \
  libsdl2 freetype libsdl2-ttf zlib libzip kissfft libebur128)
# The song decoder: libsndfile with its codecs, and libsamplerate.
mapfile -t audio < <("$root/packaging/deps/debian-sources.sh" "$deps" \
  libogg libvorbis flac opus mpg123 lame libsndfile libsamplerate)

# build NAME SOURCE [cmake options...]
build() {
  local name=$1 src=$2 stamp=$deps/.built-$1
  shift 2
  if [ "$(cat "$stamp" 2>/dev/null)" = "$(basename "$src")" ]; then return 0; fi
  echo "== $name: $(basename "$src")" >&2
  local start=$SECONDS bdir=$deps/build/$name
  rm -rf "$bdir"
  cmake -S "$src" -B "$bdir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKES_MINGW_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$deps/$name.log" 2>&1 ||
    { tail -n 30 "$deps/$name.log" >&2; exit 1; }
  { cmake --build "$bdir" -j "$jobs" && cmake --install "$bdir"; } >>"$deps/$name.log" 2>&1 ||
    { tail -n 30 "$deps/$name.log" >&2; exit 1; }
  basename "$src" >"$stamp"
  echo "   $name built in $((SECONDS - start)) s" >&2
}

# zlib: its C files compiled straight into a static library. (Its CMake build wants the
# Windows resource files that Debian's source leaves out, and renames files in the source.)
build_zlib() {  # build_zlib SOURCE
  local src=$1 stamp=$deps/.built-zlib bdir=$deps/build/zlib
  if [ "$(cat "$stamp" 2>/dev/null)" = "$(basename "$src")" ]; then return 0; fi
  rm -rf "$bdir" && mkdir -p "$bdir" "$prefix/include" "$prefix/lib"
  cp "$src/zconf.h.in" "$bdir/zconf.h"
  local f
  # The gz* file functions are left out: the game inflates archives in memory.
  for f in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
    x86_64-w64-mingw32-gcc-posix -O2 -I"$bdir" -I"$src" -c "$src/$f.c" -o "$bdir/$f.o" || exit 1
  done
  rm -f "$prefix/lib/libz.a"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libz.a" "$bdir"/*.o && cp "$src/zlib.h" "$bdir/zconf.h" "$prefix/include/"
  basename "$src" >"$stamp"
}

# Libraries that need none of the others build side by side, in three lanes of about equal
# length: a library's configure checks run one compiler at a time and leave the other cores idle.
# shellcheck source=lib.sh
. "$root/packaging/deps/lib.sh"

shared=(-DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF)
# configure NAME SOURCE [configure options...]: the libraries without a whole CMake build
# (lame has none; opus 1.3.1's tarball lacks a file its CMake build includes), cross.
configure() {
  local name=$1 src=$2 stamp=$deps/.built-$1
  shift 2
  if [ "$(cat "$stamp" 2>/dev/null)" = "$(basename "$src")" ]; then return 0; fi
  echo "== $name: $(basename "$src")" >&2
  local start=$SECONDS bdir=$deps/build/$name
  rm -rf "$bdir" && mkdir -p "$bdir"
  { (cd "$bdir" && "$src/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
      CC=x86_64-w64-mingw32-gcc-posix LDFLAGS=-static-libgcc --enable-shared --disable-static \
      "$@" && make -j "$jobs" && make install)
  } >"$deps/$name.log" 2>&1 || { tail -n 30 "$deps/$name.log" >&2; exit 1; }
  basename "$src" >"$stamp"
  echo "   $name built in $((SECONDS - start)) s" >&2
}
# The .def files of libogg and libvorbis name no DLL, or another than the one built (ogg.dll for
# libogg.dll), which mingw's linker refuses or writes into every import: they get the DLLs' names.
sed -i 's/^LIBRARY ogg$/LIBRARY libogg/' "${audio[0]}/win32/ogg.def"
for def in vorbis vorbisenc vorbisfile; do
  sed -i "s/^LIBRARY\$/LIBRARY lib$def/" "${audio[1]}/win32/$def.def"
done
# lame 3.100's export list names a function it no longer has, which mingw's linker refuses.
sed -i '/^lame_init_old$/d' "${audio[5]}/include/libmp3lame.sym"

beside build sdl2 "${srcs[0]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
lane_game() {
  # FreeType with none of its optional helpers: the game's fonts are plain TrueType/OpenType.
  build freetype "${srcs[1]}" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
  # Song archives: zlib and libzip, static (inside the game's program, no DLLs to ship), without
  # the optional compressors and crypto.
  build_zlib "${srcs[3]}"
  build libzip "${srcs[4]}" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF \
    -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF \
    -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  # Static, so the programs that measure sound carry them inside. kissfft names its install
  # folders only on Unix: they are given here.
  build kissfft "${srcs[5]}" -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON -DKISSFFT_TEST=OFF \
    -DKISSFFT_TOOLS=OFF -DKISSFFT_OPENMP=OFF -DCMAKE_INSTALL_INCLUDEDIR=include \
    -DCMAKE_INSTALL_LIBDIR=lib
  build ebur128 "${srcs[6]}" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DENABLE_TESTS=OFF
  build samplerate "${audio[7]}" "${shared[@]}" -DLIBSAMPLERATE_EXAMPLES=OFF
  # (_FORTIFY_SOURCE defined keeps configure from turning on checks that need mingw's libssp.)
  configure opus "${audio[3]}" --disable-doc --disable-extra-programs --disable-stack-protector \
    CPPFLAGS=-D_FORTIFY_SOURCE=0
}
beside lane_game
# The song decoder's libraries, each a DLL that ships beside the game: libsndfile reads WAV,
# FLAC, Ogg Vorbis, Opus and MP3 (mpg123; lame only because its MP3 support asks for both).
lane_codecs() {
  build ogg "${audio[0]}" "${shared[@]}" -DINSTALL_DOCS=OFF
  build vorbis "${audio[1]}" "${shared[@]}"
  build flac "${audio[2]}" "${shared[@]}" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF \
    -DWITH_FORTIFY_SOURCE=OFF
  build mpg123 "${audio[4]}/ports/cmake" "${shared[@]}" -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF
  configure lame "${audio[5]}" --disable-frontend --disable-gtktest
}
beside lane_codecs
wait_beside
# SDL2_ttf links SDL2 and FreeType; libsndfile every codec.
build sdl2_ttf "${srcs[2]}" -DBUILD_SHARED_LIBS=ON -DSDL2TTF_VENDORED=OFF \
  -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
# mpg123 exports its large-file names on Windows (mpg123_seek_64...): libsndfile calls them
# when built with 64-bit file offsets.
build sndfile "${audio[6]}" "${shared[@]}" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DENABLE_CPACK=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DINSTALL_MANPAGES=OFF \
  -DCMAKE_C_FLAGS=-D_FILE_OFFSET_BITS=64
echo "$prefix"
