# Included at the end of pagescour's project(): builds GoogleTest for Windows from Debian's
# source package and points find_package(GTest) at the targets, so the test folders read the
# same as in the native build.
if(PAGESCOUR_BUILD_TESTS OR NOT DEFINED PAGESCOUR_BUILD_TESTS)
  set(googletest_source /usr/src/googletest)
  if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources missing: install Debian's googletest package")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # A config file in the redirect folder wins over FindGTest; the targets exist already.
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
       "# GTest::gtest, GTest::gmock and GTest::gtest_main come from the source tree.\n")
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config-version.cmake
       "set(PACKAGE_VERSION 1.12.1)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
endif()

# Listing the tests means running the Windows program; leave that to test time, not to
# every build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
