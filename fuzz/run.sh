#!/usr/bin/env bash
# Runs one fuzz target, seeded with its corpus in fuzz/corpus/<target>/.
#   fuzz/run.sh TARGET [SECONDS]     (default 600; build-fuzz/ is configured and built here)
# New inputs go to build-fuzz/fuzz-work/<target>/, so the kept corpus only changes when you
# copy a case that matters into it. Runs at the lowest priority.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
TARGET=${1:?usage: fuzz/run.sh TARGET [SECONDS]}
SECONDS_TO_RUN=${2:-600}
BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DTOLVANE_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target "$TARGET" >/dev/null
WORK=$BUILD/fuzz-work/$TARGET
mkdir -p "$WORK"
cd "$WORK"
exec nice -n 19 "$BUILD/fuzz/$TARGET" -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1 \
  -rss_limit_mb=4096 "$WORK" "$ROOT/fuzz/corpus/$TARGET"
