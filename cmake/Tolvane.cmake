# Shared helpers: every project target gets the same warnings and sanitizer settings.

if(TOLVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TOLVANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings as errors is for CI (scripts/test.sh): a newer compiler's new warning must not stop
# a user's build.
function(tolvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${TOLVANE_WERROR}>:-Werror>)
  # g++ 12 at -O3 (Release) reports -Wrestrict inside its own std::string code wherever a
  # string is built from a literal and another string: a known false positive of that
  # release, not a fault here. Other compilers and build types keep the check.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-restrict>)
  endif()
endfunction()

# tolvane_library(<name> SOURCES ... [DEPS ...])
function(tolvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tolvane_warnings(${name})
endfunction()

# tolvane_platform_sources(<target> <stem>...): adds <stem>_windows.cpp or <stem>_posix.cpp for
# each stem, the one for the platform being built.
function(tolvane_platform_sources target)
  if(WIN32)
    set(platform windows)
  else()
    set(platform posix)
  endif()
  foreach(stem IN LISTS ARGN)
    target_sources(${target} PRIVATE ${stem}_${platform}.cpp)
  endforeach()
endfunction()

# tolvane_test(<name> SOURCES ... [DEPS ...]): a GoogleTest binary registered with CTest.
function(tolvane_test name)
  if(NOT TOLVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "POSIX_ONLY" "" "SOURCES;DEPS" ${ARGN})
  if(WIN32)
    # The Windows build runs the tests that need no POSIX API and no stand-in server
    # (those live on the Linux side and serve the Windows program from there).
    if(ARG_POSIX_ONLY)
      return()
    endif()
    if(tolvane_portalstub IN_LIST ARG_DEPS OR tolvane_releasestub IN_LIST ARG_DEPS)
      return()
    endif()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  tolvane_warnings(${name})
  if(WIN32)
    # One wine start per test program rather than one per test case.
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TOLVANE_CLI=$<TARGET_FILE:tolvane-cli>")
  endif()
endfunction()
