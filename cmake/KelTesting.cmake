# GoogleTest suites: one executable per subsystem, registered with ctest.

find_package(GTest REQUIRED)
include(GoogleTest)

# Every test, discovered or added by hand, fails with its name once it runs this long, so a hang
# costs minutes of a CI run rather than the whole of it.
set(KEL_TEST_TIMEOUT_SECONDS 300)

# kel_add_test_suite(<name> LIBS <libs...> [RESOURCE_LOCK <lock>]): builds tests/<name>/*.cpp as
# kel_<name>_tests. ctest runs tests in parallel processes; a suite whose tests take something of
# the shared test display (its clipboard, its keyboard) names a lock, and no two tests holding the
# same lock run at once.
function(kel_add_test_suite name)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(kel_${name}_tests ${sources})
  target_link_libraries(kel_${name}_tests PRIVATE ${ARG_LIBS} kel_test_main kel_warnings)
  target_include_directories(kel_${name}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests/support")
  set(properties TIMEOUT ${KEL_TEST_TIMEOUT_SECONDS})
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  gtest_discover_tests(kel_${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# cpp-httplib: the HTTP peer that network tests start on 127.0.0.1; never linked into the product.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::KEL_HTTPLIB)
  pkg_check_modules(KEL_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
