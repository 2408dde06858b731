#!/usr/bin/env bash
# Builds the Windows x86-64 program (tolvane-cli.exe) on Debian with mingw-w64; the first run
# also prepares its libraries (scripts/windows-deps.sh). scripts/release.sh packs it.
#   scripts/build-windows.sh [--tests] [--dir DIR] [-DNAME=VALUE...]
#     --tests    also builds the unit tests for Windows
#     --dir DIR  the build folder (default build-win); the program is DIR/tolvane-cli.exe
#     -D...      further CMake settings (the release sets its release server this way)
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
dir=build-win
while [ $# -gt 0 ]; do
  case $1 in
    --tests) tests=ON ;;
    --dir) dir=$2 && shift ;;
    *) break ;;
  esac
  shift
done

# Another tree's prepared libraries serve as well (TOLVANE_WINDOWS_DEPS): they take minutes.
deps=${TOLVANE_WINDOWS_DEPS:-$PWD/build-win-deps}
scripts/windows-deps.sh "$deps"
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DTOLVANE_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTOLVANE_TESTS=$tests "$@" >/dev/null
cmake --build "$dir" -j2
