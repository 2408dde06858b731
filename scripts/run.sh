#!/usr/bin/env bash
# Builds the program and runs it. With no arguments it shows its help and version;
# any arguments are passed on as a command line (scripts/run.sh sites list --format table).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DTOLVANE_TESTS=OFF >/dev/null
cmake --build build -j2 >/dev/null
if [ $# -gt 0 ]; then
  exec build/tolvane-cli "$@"
fi
build/tolvane-cli --help
build/tolvane-cli version
