# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the -posix threading variant, for
# std::thread and std::mutex). `./kestrune.sh windows` builds SDL2, FreeType and SDL2_ttf
# with this same file (packaging/deps/build-mingw.sh) into build-mingw/deps/prefix,
# then the game against them. Without that prefix only the game libraries and their unit
# tests build (-DKES_BUILD_SDL=OFF). The tests run under wine64 when it is installed (ctest
# uses it as the emulator).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Static runtime: the programs run under wine (or on a Windows machine) without the mingw DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The same for the SDL libraries' DLLs: they need no libgcc DLL beside them.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc")

# The cross-built SDL libraries (an install prefix with bin/*.dll, lib/, include/ and their CMake
# and pkg-config files). Try-compiles read this file again and get the same value.
if(NOT KES_MINGW_DEPS)
  set(KES_MINGW_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build-mingw/deps/prefix)
endif()
get_filename_component(KES_MINGW_DEPS ${KES_MINGW_DEPS} ABSOLUTE)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KES_MINGW_DEPS)
# pkg-config looks at the prefix's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${KES_MINGW_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The header-only libraries (SimpleIni, nlohmann-json, CLI11, stb) come from the build machine, but
# /usr/include as a whole must stay out of sight of the cross compiler (glibc's headers would
# shadow mingw's). A small prefix in the build folder shows only those headers and the
# libraries' CMake packages.
set(kes_host_prefix ${CMAKE_BINARY_DIR}/mingw-host)
file(MAKE_DIRECTORY ${kes_host_prefix}/include ${kes_host_prefix}/share/cmake)
foreach(item SimpleIni.h nlohmann CLI stb)
  if(EXISTS /usr/include/${item} AND NOT EXISTS ${kes_host_prefix}/include/${item})
    file(CREATE_LINK /usr/include/${item} ${kes_host_prefix}/include/${item} SYMBOLIC)
  endif()
endforeach()
foreach(pkg nlohmann_json CLI11)
  if(EXISTS /usr/share/cmake/${pkg} AND NOT EXISTS ${kes_host_prefix}/share/cmake/${pkg})
    file(CREATE_LINK /usr/share/cmake/${pkg} ${kes_host_prefix}/share/cmake/${pkg} SYMBOLIC)
  endif()
endforeach()

# Seen as system headers, as they are on the build machine: their warnings are not ours.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${kes_host_prefix}/include")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${kes_host_prefix} ${KES_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KES_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KES_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KES_WINE})
endif()
