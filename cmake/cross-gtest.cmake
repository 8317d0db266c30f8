# GoogleTest for a cross build: Debian's packaged libraries are built for the build machine,
# so the tests link a GoogleTest built from its source package with the cross compiler.
set(kes_gtest_src /usr/src/googletest CACHE PATH "GoogleTest sources (Debian: googletest)")
if(NOT EXISTS ${kes_gtest_src}/CMakeLists.txt)
  message(FATAL_ERROR "Cross builds need GoogleTest's sources in ${kes_gtest_src} (googletest)")
endif()
enable_language(C)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${kes_gtest_src} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# find_package(GTest) in tests/ then finds the targets just made (GTest::gtest, ::gtest_main).
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/cross-gtest CACHE PATH "" FORCE)
# Tests are listed when ctest runs them (under the emulator), so a build without wine works.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
