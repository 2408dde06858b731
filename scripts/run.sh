#!/usr/bin/env bash
# Builds the program and runs it. With no arguments it shows its help and version;
# any arguments are passed on as a command line (scripts/run.sh sites list --format table).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
log=build/build.log
mkdir -p build
# Quiet when the build succeeds; a failing build shows the compiler's messages.
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF &&
  cmake --build build -j2; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "build failed (log: $log)" >&2
  exit 1
fi
if [ $# -gt 0 ]; then
  exec build/tolvane-cli "$@"
fi
build/tolvane-cli --help
build/tolvane-cli version
