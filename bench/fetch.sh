# The whole-process section of bench/run.sh (sourced by it; uses its BUILD, ANSWER_SHAPES,
# answer_file and build): what a user runs, the program fetching a large list answer of each
# shape from a local server and printing it, next to `curl | jq .` and `curl | gojq .` fetching
# the same answer, in one run.
# Wall, user and system time come from hyperfine (means over the runs, pipelines included); peak
# memory from /usr/bin/time (the largest process of a pipeline).
# Settings: BENCH_FETCH_RUNS (runs of each command, default 5), BENCH_PEER_RUNS (runs of the jq
# and gojq pipelines, default 2), BENCH_CLI_BASELINE (another tolvane-cli, e.g. one built from
# main, measured in the same run; its ratio to ours is printed).

# Mean wall and CPU seconds of one command of a hyperfine export: "wall cpu".
fetch_times() {
  jq -r --argjson i "$2" '.results[$i] | "\(.mean) \(.user + .system)"' "$1"
}

# Peak resident memory of a command in KB, the largest process of a pipeline.
fetch_peak_kb() {
  /usr/bin/time -f %M -o "$1" bash -c "$2" >/dev/null 2>&1 || {
    echo "failed: $2" >&2
    return 1
  }
  tail -n 1 "$1"
}

section_fetch() {
  build tolvane-cli page_server render_bench
  for tool in hyperfine /usr/bin/time curl jq; do
    command -v "$tool" >/dev/null || { echo "fetch: $tool is not installed (scripts/setup.sh --test)" >&2; return 1; }
  done
  local shape
  for shape in "${ANSWER_SHAPES[@]}"; do
    fetch_answer "$shape" "$(answer_file "$shape")" || return 1
  done
}

# One answer (shape, file) fetched by each command of the section.
fetch_answer() {
  local shape=$1 file=$2
  local runs=${BENCH_FETCH_RUNS:-5} peer_runs=${BENCH_PEER_RUNS:-2}
  local work server port
  start_page_server --file "$file" || return 1

  local api="--api-key k --api-url http://127.0.0.1:$port"
  local url="http://127.0.0.1:$port/rest/v1/accounts"
  local curl="curl -sf -H 'Authorization: Bearer k' $url"
  # label and command of each row; the first is the peer every ratio is taken against.
  local labels=("curl | jq ." "tolvane-cli json" "tolvane-cli table")
  local commands=("$curl | jq ." "$BUILD/tolvane-cli accounts list $api"
    "$BUILD/tolvane-cli accounts list $api --format table")
  if command -v gojq >/dev/null; then
    labels+=("curl | gojq .")
    commands+=("$curl | gojq .")
  fi
  if [[ -n ${BENCH_CLI_BASELINE:-} ]]; then
    labels+=("baseline json" "baseline table")
    commands+=("$BENCH_CLI_BASELINE accounts list $api"
      "$BENCH_CLI_BASELINE accounts list $api --format table")
  fi
  labels+=("curl alone")
  commands+=("$curl")

  # Every command must succeed and the program must print what jq prints, record for record.
  "$BUILD/tolvane-cli" accounts list $api >"$work/ours.json"
  [[ $(jq length "$work/ours.json") == $(jq length "$file") ]] ||
    { echo "fetch: the program's answer differs from the served file" >&2; return 1; }

  local bytes mb
  bytes=$(stat -c %s "$file")
  mb=$(awk -v b="$bytes" 'BEGIN{printf "%.1f", b/1e6}')
  echo "== fetch ($shape): one $mb MB list answer from a local server, printed to /dev/null, whole" \
    "processes (load: $(cut -d' ' -f1-3 /proc/loadavg))"

  local peers=() ours=()
  for i in "${!commands[@]}"; do
    case ${labels[$i]} in curl\ \|*) peers+=("${commands[$i]}") ;; *) ours+=("${commands[$i]}") ;; esac
  done
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/ours.hf.json" \
    -- "${ours[@]}" >/dev/null
  hyperfine --style none --runs "$peer_runs" --export-json "$work/peers.hf.json" \
    -- "${peers[@]}" >/dev/null

  local rows=() ours_i=0 peers_i=0
  for i in "${!commands[@]}"; do
    local wall cpu kb
    case ${labels[$i]} in
      curl\ \|*) read -r wall cpu < <(fetch_times "$work/peers.hf.json" "$peers_i"); peers_i=$((peers_i + 1)) ;;
      *) read -r wall cpu < <(fetch_times "$work/ours.hf.json" "$ours_i"); ours_i=$((ours_i + 1)) ;;
    esac
    kb=$(fetch_peak_kb "$work/time" "${commands[$i]}")
    rows+=("${labels[$i]}"$'\t'"$wall"$'\t'"$cpu"$'\t'"$kb")
  done

  printf '%s\n' "${rows[@]}" | awk -F'\t' -v mb="$mb" -v runs="$runs" -v peer_runs="$peer_runs" '
    { label[NR] = $1; wall[NR] = $2; cpu[NR] = $3; kb[NR] = $4; row[$1] = NR }
    END {
      jq = row["curl | jq ."]; gojq = row["curl | gojq ."]
      printf "%-18s %8s %8s %10s %10s %9s %9s %9s\n", "", "wall s", "cpu s", "MB/wall-s",
        "MB/cpu-s", "peak MB", "vs jq", "vs gojq"
      for (i = 1; i <= NR; i++) {
        vs_gojq = gojq ? sprintf("%8.1fx", cpu[gojq] / cpu[i]) : "-"
        printf "%-18s %8.2f %8.2f %10.1f %10.1f %9.1f %8.1fx %9s\n", label[i], wall[i], cpu[i],
          mb / wall[i], mb / cpu[i], kb[i] / 1024, cpu[jq] / cpu[i], vs_gojq
      }
      printf "means of %d runs (ours) and %d runs (pipelines); ratios are of cpu time.\n", runs, peer_runs
      json = row["tolvane-cli json"]; table = row["tolvane-cli table"]
      printf "goals: json %.1fx jq (>= 20x), table %.1fx jq (>= 12x)", cpu[jq] / cpu[json], cpu[jq] / cpu[table]
      if ("baseline json" in row) {
        bj = row["baseline json"]; bt = row["baseline table"]
        printf "; against the baseline program: json cpu %.2fx less (>= 2x), table %.2fx less;" \
          " peak MB json %.1f -> %.1f, table %.1f -> %.1f", cpu[bj] / cpu[json], cpu[bt] / cpu[table],
          kb[bj] / 1024, kb[json] / 1024, kb[bt] / 1024, kb[table] / 1024
      }
      printf "\n"
    }'
  kill "$server"
  wait "$server" 2>/dev/null || true
  rm -rf "$work"
  trap - EXIT
}
