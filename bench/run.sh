#!/usr/bin/env bash
# Benchmarks of the program's hot paths, one section per function below.
#   bench/run.sh              run every section
#   bench/run.sh render       run the named sections only (render, fetch, paging, startup,
#                             completion)
# Builds a Release tree in build-bench/. Settings: BENCH_SIZE_MB (size of the generated
# answer, default 120), BENCH_RUNS (best of N for our runs, default 3), BENCH_JQ_RUNS
# (default 1), BENCH_BUILD (another build tree); bench/fetch.sh, bench/paging.sh and
# bench/startup.sh list theirs.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BENCH_BUILD:-$ROOT/build-bench}
DATA=$BUILD/data
SIZE_MB=${BENCH_SIZE_MB:-120}
RUNS=${BENCH_RUNS:-3}
JQ_RUNS=${BENCH_JQ_RUNS:-1}
SECTIONS=(render fetch paging startup completion)

build() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF \
    -DTOLVANE_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target "$@" >/dev/null
}

# Runs a command N times through `render_bench measure` (stdout to /dev/null) and prints
# "cpu_seconds wall_seconds peak_rss_kb" of the run that used the least CPU time. CPU
# time is the figure compared: on a shared machine wall time mostly measures the others.
best_of() {
  local runs=$1
  shift
  local best="" best_cpu=""
  for _ in $(seq "$runs"); do
    local line
    line=$("$BUILD/bench/render_bench" measure -- "$@" 2>/dev/null)
    case $line in *exit=0*) ;; *) echo "failed: $* ($line)" >&2; exit 1 ;; esac
    local wall cpu kb
    wall=$(sed -E 's/^seconds=([0-9.]+) .*/\1/' <<<"$line")
    cpu=$(sed -E 's/.*cpu_seconds=([0-9.]+).*/\1/' <<<"$line")
    kb=$(sed -E 's/.*peak_rss_kb=([0-9]+).*/\1/' <<<"$line")
    if [[ -z $best ]] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN{exit !(a<b)}'; then
      best="$cpu $wall $kb"
      best_cpu=$cpu
    fi
  done
  echo "$best"
}

# Starts bench/page_server with the given arguments and sets the caller's `work` (a fresh
# folder, removed on exit), `server` (its process) and `port`.
start_page_server() {
  work=$(mktemp -d)
  "$BUILD/bench/page_server" "$@" >"$work/port" 2>"$work/server.log" &
  server=$!
  # shellcheck disable=SC2064 # the values are fixed now
  trap "kill $server 2>/dev/null; rm -rf '$work'" EXIT
  for _ in $(seq 300); do [[ -s $work/port ]] && break; sleep 0.1; done
  port=$(cat "$work/port")
  [[ -n $port ]] || { echo "page server did not start" >&2; return 1; }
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
  echo "== render: $mb MB JSON array of records, whole process each (ours: the file mapped as"
  echo "   the answer body, rendered and written to /dev/null; jq: reads the file itself)"

  read -r jq_cpu jq_wall jq_kb < <(best_of "$JQ_RUNS" jq . "$file")
  read -r json_cpu json_wall json_kb < <(best_of "$RUNS" "$BUILD/bench/render_bench" json "$file")
  read -r table_cpu table_wall table_kb < <(best_of "$RUNS" "$BUILD/bench/render_bench" table "$file")

  awk -v mb="$mb" -v bytes="$bytes" \
    -v jq_cpu="$jq_cpu" -v jq_wall="$jq_wall" -v jq_kb="$jq_kb" \
    -v json_cpu="$json_cpu" -v json_wall="$json_wall" -v json_kb="$json_kb" \
    -v table_cpu="$table_cpu" -v table_wall="$table_wall" -v table_kb="$table_kb" 'BEGIN {
      printf "%-13s %9s %9s %12s %11s %8s\n", "", "cpu s", "wall s", "MB/cpu-s", "peak MB", "peak/body"
      row = "%-13s %9.2f %9.2f %12.1f %11.1f %7.2fx\n"
      printf row, "jq .", jq_cpu, jq_wall, mb / jq_cpu, jq_kb / 1024, jq_kb * 1024 / bytes
      printf row, "render json", json_cpu, json_wall, mb / json_cpu, json_kb / 1024, json_kb * 1024 / bytes
      printf row, "render table", table_cpu, table_wall, mb / table_cpu, table_kb / 1024, table_kb * 1024 / bytes
      printf "throughput vs jq (cpu time): json %.1fx, table %.1fx; (wall time): json %.1fx, table %.1fx\n",
        jq_cpu / json_cpu, jq_cpu / table_cpu, jq_wall / json_wall, jq_wall / table_wall
    }'
}

source "$ROOT/bench/fetch.sh"
source "$ROOT/bench/paging.sh"
source "$ROOT/bench/startup.sh"
source "$ROOT/bench/completion.sh"

if [[ $# -gt 0 ]]; then SECTIONS=("$@"); fi
for section in "${SECTIONS[@]}"; do
  "section_$section"
done
