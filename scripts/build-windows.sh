#!/usr/bin/env bash
# Builds the Windows x86-64 program (tolvane-cli.exe) on Debian with mingw-w64 and packs it
# for release: dist/ receives the .exe named for its version and platform, and its SHA-256
# in the form the release manifest's `checksums` take.
#   scripts/build-windows.sh [--tests]     --tests also builds the unit tests for Windows
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
[ "${1:-}" = "--tests" ] && tests=ON

scripts/windows-deps.sh build-win-deps
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DTOLVANE_WINDOWS_DEPS="$PWD/build-win-deps" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTOLVANE_TESTS=$tests >/dev/null
cmake --build build-win -j2

version=$(sed -n 's/^project(tolvane-cli VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=tolvane-cli-$version-windows-amd64.exe
mkdir -p dist
x86_64-w64-mingw32-strip -o "dist/$name" build-win/tolvane-cli.exe
sum=$(sha256sum "dist/$name" | cut -d' ' -f1)
echo "$sum  $name" >"dist/$name.sha256"
echo "dist/$name"
echo "manifest entries: \"assets\": {\"windows/amd64\": \"<URL of $name>\"}, \"checksums\": {\"windows/amd64\": \"$sum\"}"
