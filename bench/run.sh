#!/usr/bin/env bash
# Benchmarks of the program's hot paths, one section per function below.
#   bench/run.sh              run every section
#   bench/run.sh render       run the named sections only (render, paging, startup)
# Builds a Release tree in build-bench/. Settings: BENCH_SIZE_MB (size of the generated
# answer, default 120), BENCH_RUNS (best of N for our runs, default 3), BENCH_JQ_RUNS
# (default 1), BENCH_BUILD (another build tree); bench/paging.sh and bench/startup.sh list theirs.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BENCH_BUILD:-$ROOT/build-bench}
DATA=$BUILD/data
SIZE_MB=${BENCH_SIZE_MB:-120}
RUNS=${BENCH_RUNS:-3}
JQ_RUNS=${BENCH_JQ_RUNS:-1}
SECTIONS=(render paging startup)

build() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF \
    -DTOLVANE_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target "$@" >/dev/null
}

# Runs a command RUNS times through `render_bench measure` and prints the best
# "seconds peak_rss_kb" pair (least time; memory of that run).
best_of() {
  local runs=$1
  shift
  local best=""
  for _ in $(seq "$runs"); do
    local line
    line=$("$BUILD/bench/render_bench" measure -- "$@")
    case $line in *exit=0*) ;; *) echo "failed: $* ($line)" >&2; exit 1 ;; esac
    local s kb
    s=$(sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$line")
    kb=$(sed -E 's/.*peak_rss_kb=([0-9]+).*/\1/' <<<"$line")
    if [[ -z $best ]] || awk -v a="$s" -v b="${best% *}" 'BEGIN{exit !(a<b)}'; then
      best="$s $kb"
    fi
  done
  echo "$best"
}

# Rendering a large list answer: indented JSON and the table, against `jq .`.
section_render() {
  build render_bench
  mkdir -p "$DATA"
  local file=$DATA/list_${SIZE_MB}mb.json
  [[ -f $file ]] || "$BUILD/bench/render_bench" generate "$file" "$SIZE_MB" >/dev/null
  local bytes
  bytes=$(stat -c %s "$file")
  local mb
  mb=$(awk -v b="$bytes" 'BEGIN{printf "%.1f", b/1e6}')
  echo "== render: $mb MB JSON array of records (whole process: read + render + write to /dev/null)"

  read -r jq_s jq_kb < <(best_of "$JQ_RUNS" jq . "$file")
  read -r json_s json_kb < <(best_of "$RUNS" "$BUILD/bench/render_bench" json "$file")
  read -r table_s table_kb < <(best_of "$RUNS" "$BUILD/bench/render_bench" table "$file")

  awk -v mb="$mb" -v bytes="$bytes" \
    -v jq_s="$jq_s" -v jq_kb="$jq_kb" -v json_s="$json_s" -v json_kb="$json_kb" \
    -v table_s="$table_s" -v table_kb="$table_kb" 'BEGIN {
      row = "%-14s %8.2f s %9.1f MB/s %9.1f MB peak  %5.2fx body\n"
      printf row, "jq .", jq_s, mb / jq_s, jq_kb / 1024, jq_kb * 1024 / bytes
      printf row, "render json", json_s, mb / json_s, json_kb / 1024, json_kb * 1024 / bytes
      printf row, "render table", table_s, mb / table_s, table_kb / 1024, table_kb * 1024 / bytes
      printf "throughput vs jq: json %.1fx, table %.1fx\n", jq_s / json_s, jq_s / table_s
    }'
}

source "$ROOT/bench/paging.sh"
source "$ROOT/bench/startup.sh"

if [[ $# -gt 0 ]]; then SECTIONS=("$@"); fi
for section in "${SECTIONS[@]}"; do
  "section_$section"
done
