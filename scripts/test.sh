#!/usr/bin/env bash
# Builds and runs every test twice (a Release build, then AddressSanitizer + UBSan), builds
# the program with the second compiler, and tests the Debian package. Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DTOLVANE_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j2
  (cd "$dir" && ctest --output-on-failure -j2 --timeout 300)
}

scripts/check-generated.sh
run_suite build -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DTOLVANE_TESTS=ON -DTOLVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
# The other compiler's Release build of the program alone: it must be warning-free too.
cmake -S . -B build-clang -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DTOLVANE_TESTS=OFF -DTOLVANE_WERROR=ON >/dev/null
cmake --build build-clang -j2
scripts/package-test.sh build
echo "all tests passed (Release and sanitizer builds, clang build, package)"
