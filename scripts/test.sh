#!/usr/bin/env bash
# Checks the generated code, the formatting and the API description's lint, then builds and
# runs every test twice (a normal build, then AddressSanitizer + UBSan), builds the program in
# Release with g++ and clang, tests the Debian packages, runs the Windows build under wine
# (its unit tests, and the end-to-end tests against its program), and updates older programs
# from a release folder on Linux and under wine, where it also installs, upgrades and removes
# the release's MSI and checks its zip and its winget and Scoop manifests. The PowerShell
# tests run in pwsh where it can be had; the summary says when it could not. Warnings are
# errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test

# phase NAME COMMAND...: runs one phase and notes how long it took, for the summary at the end.
phase_times=()
phase() {
  local name=$1 start=$SECONDS
  shift
  echo "== phase: $name" >&2
  "$@"
  phase_times+=("$(printf '%5d s  %s' $((SECONDS - start)) "$name")")
}
print_phase_times() {
  echo "phase times:"
  [ ${#phase_times[@]} -eq 0 ] || printf '  %s\n' "${phase_times[@]}"
  echo "  total: $SECONDS s"
}
# Also after a failure: the phases that ran, and how long.
trap print_phase_times EXIT

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DTOLVANE_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j2
  (cd "$dir" && ctest --output-on-failure -j2 --timeout 300)
}

sanitizer_suite() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DTOLVANE_TESTS=ON -DTOLVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
}

release_tree() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF -DTOLVANE_PORTAL=OFF \
    -DTOLVANE_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j2
}

# The PowerShell tests (completion script, words, Windows replay line) run in pwsh, which
# setup.sh installs where the .NET SDK is; without it they skip, and the summary says so.
if pwsh=$(command -v "$HOME/.dotnet/tools/pwsh" || command -v pwsh) &&
  "$pwsh" -NoProfile -NonInteractive -Command 1 >/dev/null 2>&1; then
  export TOLVANE_PWSH=$pwsh
  pwsh_summary="PowerShell tests run in $("$pwsh" --version)"
else
  pwsh_summary="PowerShell tests NOT RUN: no pwsh (install the .NET SDK, then scripts/setup.sh --test)"
  echo "test: $pwsh_summary" >&2
fi

phase "generated code" scripts/check-generated.sh
phase "formatting" scripts/check-format.sh
phase "API description lint" scripts/lint-api.sh
phase "tests (RelWithDebInfo)" run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_TESTS=ON
phase "tests (ASan + UBSan)" sanitizer_suite
# Release builds of the program alone, with each compiler: warning-free too. The g++ one is
# the one users get, so the packages (with tolvane-portal) are made and tested from it.
phase "Release build (g++, with the portal)" release_tree build-release -DCMAKE_CXX_COMPILER=g++ -DTOLVANE_PORTAL=ON
phase "Release build (clang++)" release_tree build-clang -DCMAKE_CXX_COMPILER=clang++
phase "Debian packages" scripts/package-test.sh build-release
phase "Windows build under wine" scripts/test-windows.sh
phase "update from a release, Windows installers" scripts/release-test.sh
echo "all tests passed (normal and sanitizer builds, Release builds, package, Windows build under" \
  "wine, update from a release on Linux and under wine, Windows installers)"
echo "$pwsh_summary"
