# Dependencies of the Windows build. Debian ships no Windows builds of them, so
# scripts/build-windows.sh compiles yaml-cpp (from Debian's source package) and GoogleTest
# (from Debian's googletest sources) for mingw into TOLVANE_WINDOWS_DEPS, and stages
# toml++'s headers there; toml++ is used header-only. HTTP goes through WinHTTP and
# hashing through CNG (bcrypt), both part of Windows. zlib, which decodes compressed answers,
# is Debian's own mingw build (libz-mingw-w64-dev), linked in statically like the rest, so
# the .exe needs no zlib1.dll beside it.

set(ZLIB_USE_STATIC_LIBS ON)

find_package(yaml-cpp REQUIRED)
if(NOT TARGET yaml-cpp AND TARGET yaml-cpp::yaml-cpp)
  add_library(yaml-cpp ALIAS yaml-cpp::yaml-cpp)
endif()

find_path(TOLVANE_TOML_INCLUDE toml++/toml.h REQUIRED)
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
target_include_directories(tomlplusplus::tomlplusplus INTERFACE "${TOLVANE_TOML_INCLUDE}")
target_compile_definitions(tomlplusplus::tomlplusplus INTERFACE TOML_HEADER_ONLY=1)

# Wide Windows APIs everywhere; nothing older than Windows 10 is supported.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

if(TOLVANE_TESTS)
  find_package(GTest REQUIRED)
  enable_testing()
endif()
