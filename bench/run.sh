#!/usr/bin/env bash
# Benchmarks of the program's hot paths, one section per function below.
#   bench/run.sh              run every section
#   bench/run.sh render       run the named sections only (render, fetch, paging, startup,
#                             completion)
# Builds a Release tree in build-bench/. Settings: BENCH_SIZE_MB (size of the generated
# answers, default 120), BENCH_RUNS (best of N for our runs, default 3), BENCH_JQ_RUNS
# (default 1), BENCH_BUILD (another build tree), BENCH_RENDER_BASELINE (another render_bench
# measured in the same run); bench/fetch.sh, bench/paging.sh and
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

# The generated answers, one file per record shape (see render_bench generate): "devices",
# the portal's own mix, and "people", text with non-ASCII letters and escapes. Prints the
# file of the shape given, generating it first if need be.
ANSWER_SHAPES=(devices people)
answer_file() {
  local file=$DATA/list_${SIZE_MB}mb.json
  [[ $1 == devices ]] || file=$DATA/$1_${SIZE_MB}mb.json
  mkdir -p "$DATA"
  [[ -f $file ]] || "$BUILD/bench/render_bench" generate "$file" "$SIZE_MB" "$1" >/dev/null
  echo "$file"
}

# Rendering a large list answer of each shape: indented JSON and the table, against `jq .`
# in the same run. BENCH_RENDER_BASELINE (another render_bench, e.g. one built from main)
# adds its rows, interleaved with ours.
section_render() {
  build render_bench
  local shape
  for shape in "${ANSWER_SHAPES[@]}"; do
    render_answer "$shape" "$(answer_file "$shape")"
  done
}

render_answer() {
  local shape=$1 file=$2
  local bytes
  bytes=$(stat -c %s "$file")
  local mb
  mb=$(awk -v b="$bytes" 'BEGIN{printf "%.1f", b/1e6}')
  echo "== render ($shape): $mb MB JSON array of records, whole process each (ours: the file"
  echo "   mapped as the answer body, rendered and written to /dev/null; jq: reads the file itself)"

  local base=${BENCH_RENDER_BASELINE:-}
  local base_json_cpu=0 base_json_wall=0 base_json_kb=0 base_table_cpu=0 base_table_wall=0
  local base_table_kb=0
  read -r jq_cpu jq_wall jq_kb < <(best_of "$JQ_RUNS" jq . "$file")
  if [[ -n $base ]]; then
    read -r base_json_cpu base_json_wall base_json_kb < <(best_of "$RUNS" "$base" json "$file")
  fi
  read -r json_cpu json_wall json_kb < <(best_of "$RUNS" "$BUILD/bench/render_bench" json "$file")
  if [[ -n $base ]]; then
    read -r base_table_cpu base_table_wall base_table_kb < <(best_of "$RUNS" "$base" table "$file")
  fi
  read -r table_cpu table_wall table_kb < <(best_of "$RUNS" "$BUILD/bench/render_bench" table "$file")

  awk -v mb="$mb" -v bytes="$bytes" -v base="$base" \
    -v jq_cpu="$jq_cpu" -v jq_wall="$jq_wall" -v jq_kb="$jq_kb" \
    -v json_cpu="$json_cpu" -v json_wall="$json_wall" -v json_kb="$json_kb" \
    -v table_cpu="$table_cpu" -v table_wall="$table_wall" -v table_kb="$table_kb" \
    -v bjson_cpu="$base_json_cpu" -v bjson_wall="$base_json_wall" -v bjson_kb="$base_json_kb" \
    -v btable_cpu="$base_table_cpu" -v btable_wall="$base_table_wall" -v btable_kb="$base_table_kb" '
    BEGIN {
      printf "%-15s %9s %9s %12s %11s %10s %9s\n", "", "cpu s", "wall s", "MB/cpu-s", "peak MB", "peak/body",
        "vs jq"
      row = "%-15s %9.2f %9.2f %12.1f %11.1f %9.2fx %8.1fx\n"
      printf row, "jq .", jq_cpu, jq_wall, mb / jq_cpu, jq_kb / 1024, jq_kb * 1024 / bytes, 1
      if (base != "") printf row, "baseline json", bjson_cpu, bjson_wall, mb / bjson_cpu, bjson_kb / 1024,
        bjson_kb * 1024 / bytes, jq_cpu / bjson_cpu
      printf row, "render json", json_cpu, json_wall, mb / json_cpu, json_kb / 1024, json_kb * 1024 / bytes,
        jq_cpu / json_cpu
      if (base != "") printf row, "baseline table", btable_cpu, btable_wall, mb / btable_cpu, btable_kb / 1024,
        btable_kb * 1024 / bytes, jq_cpu / btable_cpu
      printf row, "render table", table_cpu, table_wall, mb / table_cpu, table_kb / 1024, table_kb * 1024 / bytes,
        jq_cpu / table_cpu
      printf "throughput vs jq (cpu time): json %.1fx, table %.1fx; (wall time): json %.1fx, table %.1fx\n",
        jq_cpu / json_cpu, jq_cpu / table_cpu, jq_wall / json_wall, jq_wall / table_wall
      if (base != "") printf "against the baseline (cpu time): json %.2fx less, table %.2fx less\n",
        bjson_cpu / json_cpu, btable_cpu / table_cpu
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
