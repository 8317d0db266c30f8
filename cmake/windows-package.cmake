# The Windows zip (cpack in a mingw build folder; `./kestrune.sh windows` does it all):
#   kestrune-<version>-windows-x64/
#     kestrune.exe, SDL2.dll, SDL2_ttf.dll, the song decoder's DLLs (libsndfile and its codecs)
#     assets/     kestrune.cfg, any replacement files, Down_Hill.otf and Default.ttf
#     licences/   the fonts' and the libraries' licences
#     README.txt
# Windows has no system copy of the fonts, so the build machine's (Debian's fonts-league-spartan
# and fonts-dejavu-core) go into the asset folder under the names the game looks for there.
set(kes_font_display /usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf
    CACHE FILEPATH "The display font shipped as assets/Down_Hill.otf")
set(kes_font_default /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    CACHE FILEPATH "The fallback font shipped as assets/Default.ttf")
set(kes_deps_src ${KES_MINGW_DEPS}/../src)

install(TARGETS kestrune RUNTIME DESTINATION .)
install(FILES ${KES_MINGW_DEPS}/bin/SDL2.dll ${KES_MINGW_DEPS}/bin/SDL2_ttf.dll DESTINATION .)
# The song decoder's: libsndfile, its codecs and libsamplerate.
install(FILES ${KES_SONG_DLLS} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/assets/kestrune.cfg DESTINATION assets)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION assets
        FILES_MATCHING PATTERN "*.wav" PATTERN "*.png" PATTERN "*.ttf" PATTERN "*.otf"
        PATTERN "art" EXCLUDE PATTERN "music" EXCLUDE)
install(FILES ${kes_font_display} DESTINATION assets RENAME Down_Hill.otf)
install(FILES ${kes_font_default} DESTINATION assets RENAME Default.ttf)

# Licences: the fonts' from their Debian copyright files, the libraries' from their sources.
install(FILES /usr/share/doc/fonts-league-spartan/copyright DESTINATION licences
        RENAME League-Spartan.txt)
install(FILES /usr/share/doc/fonts-dejavu-core/copyright DESTINATION licences RENAME DejaVu.txt)
foreach(pair "libsdl2-[0-9]*/LICENSE.txt=SDL2.txt" "libsdl2-ttf-*/LICENSE.txt=SDL2_ttf.txt"
             "freetype-*/docs/FTL.TXT=FreeType.txt" "libsndfile-*/COPYING=libsndfile.txt"
             "libsamplerate-*/COPYING=libsamplerate.txt" "libogg-*/COPYING=libogg.txt"
             "libvorbis-*/COPYING=libvorbis.txt" "flac-*/COPYING.Xiph=libFLAC.txt"
             "opus-*/COPYING=opus.txt" "mpg123-*/COPYING=mpg123.txt" "lame-*/COPYING=lame.txt")
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 pattern)
  list(GET pair 1 name)
  file(GLOB found ${kes_deps_src}/${pattern})
  if(NOT found)
    message(FATAL_ERROR "No ${pattern} under ${kes_deps_src}: run packaging/deps/build-mingw.sh")
  endif()
  list(GET found 0 found)
  install(FILES ${found} DESTINATION licences RENAME ${name})
endforeach()

# The game's own licence, and those of the runtime linked statically into kestrune.exe: the
# mingw-w64 runtime with winpthreads, and GCC's C++ runtime (its runtime library exception).
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licences RENAME The-Kestrune.txt)
foreach(pair "/usr/share/doc/mingw-w64-x86-64-dev/copyright=mingw-w64-and-winpthreads.txt"
             "/usr/share/doc/gcc-mingw-w64-base/copyright=GCC-runtime.txt")
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 file)
  list(GET pair 1 name)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: its licence must ship with the game")
  endif()
  install(FILES ${file} DESTINATION licences RENAME ${name})
endforeach()

# Debug sections and local symbols of the libraries' DLLs are of no use to a player (about
# 1.2 MB); their exports stay.
install(CODE "
  file(GLOB dlls \"\${CMAKE_INSTALL_PREFIX}/*.dll\")
  foreach(dll \${dlls})
    execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded \${dll} RESULT_VARIABLE rc)
    if(rc)
      message(FATAL_ERROR \"cannot strip \${dll}\")
    endif()
  endforeach()
")

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
               ${PROJECT_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Morrowgale Games")
set(CPACK_PACKAGE_FILE_NAME kestrune-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
# cpack packs what the build made (the game); it does not build every target first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
