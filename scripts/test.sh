#!/usr/bin/env bash
# Checks the generated code and the formatting, then builds and runs every test twice: a normal
# build, then AddressSanitizer + UBSan; then the Windows build under wine (its unit tests, and
# the end-to-end tests against its program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j2
  (cd "$dir" && ctest --output-on-failure -j2 --timeout 300)
}

scripts/check-generated.sh
scripts/check-format.sh
run_suite build -DTOLVANE_TESTS=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DTOLVANE_TESTS=ON -DTOLVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
scripts/test-windows.sh
echo "all tests passed (normal and sanitizer builds, Windows build under wine)"
