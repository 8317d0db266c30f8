# Found by find_package(GTest) in cross builds: the targets come from cmake/cross-gtest.cmake.
if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gtest_main)
  set(GTest_FOUND FALSE)
  set(GTest_NOT_FOUND_MESSAGE "include cmake/cross-gtest.cmake before find_package(GTest)")
endif()
