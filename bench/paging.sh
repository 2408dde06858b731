# The --all paging section of bench/run.sh (sourced by it; uses its ROOT, BUILD and build).
# Settings: BENCH_PAGING_RUNS (runs of ours, median taken, default 5), BENCH_CURL_RUNS (runs of
# the curl loop, default 3), BENCH_PAGES (default 1000), BENCH_PER_PAGE (default 100),
# BENCH_PORTAL_ACCOUNTS (accounts in the tolvane-portal run, default 100000),
# BENCH_PORTAL_BASELINE (another tolvane-portal measured in the same run, for comparison).

# Runs a command N times through `render_bench measure` (stdout to /dev/null) and prints
# "wall_median cpu_median peak_rss_kb_max" over the runs.
median_of() {
  local runs=$1
  shift
  local walls=() cpus=() kb_max=0
  for _ in $(seq "$runs"); do
    local line
    line=$("$BUILD/bench/render_bench" measure -- "$@" 2>/dev/null)
    case $line in *exit=0*) ;; *) echo "failed: $* ($line)" >&2; exit 1 ;; esac
    walls+=("$(sed -E 's/^seconds=([0-9.]+) .*/\1/' <<<"$line")")
    cpus+=("$(sed -E 's/.*cpu_seconds=([0-9.]+).*/\1/' <<<"$line")")
    local kb
    kb=$(sed -E 's/.*peak_rss_kb=([0-9]+).*/\1/' <<<"$line")
    ((kb > kb_max)) && kb_max=$kb
  done
  local median='{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
  echo "$(printf '%s\n' "${walls[@]}" | sort -g | awk "$median")" \
    "$(printf '%s\n' "${cpus[@]}" | sort -g | awk "$median")" "$kb_max"
}

# Connections the page server has accepted so far, not counting the query's own.
accepted() {
  local stats
  stats=$(curl -s "http://127.0.0.1:$1/stats")
  echo $(($(sed -E 's/connections=([0-9]+).*/\1/' <<<"$stats") - 1))
}

# `accounts list --all` over a local server, against a shell loop of one curl per page.
section_paging() {
  build tolvane-cli page_server render_bench
  local runs=${BENCH_PAGING_RUNS:-5} curl_runs=${BENCH_CURL_RUNS:-3}
  local pages=${BENCH_PAGES:-1000} per_page=${BENCH_PER_PAGE:-100}
  local work server port
  start_page_server "$pages" "$per_page" || return 1

  local cli=("$BUILD/tolvane-cli" accounts list --all --api-key k
    --api-url "http://127.0.0.1:$port")
  # One run to a file first: checks the combined list, gives its size and the connection count.
  local before after
  before=$(accepted "$port")
  "${cli[@]}" >"$work/ours.json"
  after=$(accepted "$port")
  local conns=$((after - before - 1))
  local records out_bytes
  records=$(jq length "$work/ours.json")
  out_bytes=$(stat -c %s "$work/ours.json")
  [[ $records == $((pages * per_page)) ]] ||
    { echo "expected $((pages * per_page)) records, got $records" >&2; return 1; }

  local loop='for ((i = 1; i <= $2; i++)); do
      curl -s -H "Authorization: Bearer k" "http://127.0.0.1:$1/rest/v1/accounts?page=$i" >>"$3" ||
        exit 1
    done'
  local ours_wall ours_cpu ours_kb curl_wall curl_cpu curl_kb
  read -r ours_wall ours_cpu ours_kb < <(median_of "$runs" "${cli[@]}")
  # The loop's timed runs also give its connections and output; each starts a fresh file.
  before=$(accepted "$port")
  read -r curl_wall curl_cpu curl_kb < <(median_of "$curl_runs" bash -c \
    "rm -f \"\$3\"; $loop" loop "$port" "$pages" "$work/curl.json")
  after=$(accepted "$port")
  local curl_conns=$(((after - before - 1) / curl_runs))
  local curl_bytes
  curl_bytes=$(stat -c %s "$work/curl.json")

  echo "== paging: $pages pages of $per_page account records from a local server" \
    "(load: $(cut -d' ' -f1-3 /proc/loadavg))"
  awk -v runs="$runs" -v curl_runs="$curl_runs" -v pages="$pages" \
    -v ours_wall="$ours_wall" -v ours_cpu="$ours_cpu" -v ours_kb="$ours_kb" -v conns="$conns" \
    -v out_bytes="$out_bytes" -v curl_wall="$curl_wall" -v curl_cpu="$curl_cpu" \
    -v curl_conns="$curl_conns" -v curl_bytes="$curl_bytes" 'BEGIN {
      printf "%-26s %9s %9s %12s %11s %11s\n", "", "wall s", "cpu s", "connections", "output MB", "peak MB"
      printf "%-26s %9.2f %9.2f %12d %11.1f %11.1f\n", "tolvane-cli --all (x" runs ")",
        ours_wall, ours_cpu, conns, out_bytes / 1e6, ours_kb / 1024
      printf "%-26s %9.2f %9.2f %12d %11.1f %11s\n", "curl loop (x" curl_runs ", per run)",
        curl_wall, curl_cpu, curl_conns, curl_bytes / 1e6, "-"
      printf "medians; our cpu time leaves out the server'"'"'s. curl loop / ours: wall %.1fx, cpu %.1fx\n",
        curl_wall / ours_wall, curl_cpu / ours_cpu
      printf "our peak RSS / our output: %.2fx (target <= 3x); connections: %d (target 1)\n",
        ours_kb * 1024 / out_bytes, conns
    }'
  kill "$server"
  wait "$server" 2>/dev/null || true
  rm -rf "$work"
  trap - EXIT
  paging_portal
}

# CPU seconds a process has used so far (user + system), from /proc.
cpu_of() {
  awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"
}

# `accounts list --all` against tolvane-portal holding BENCH_PORTAL_ACCOUNTS (default 100000)
# accounts: pages per second, the portal's share of the CPU time, peak memory of both. With
# BENCH_PORTAL_BASELINE (another tolvane-portal, e.g. one built from main) that portal is
# measured first in the same run, and the ratio of pages per second is given.
paging_portal() {
  build tolvane-cli tolvane-portal render_bench
  local baseline=${BENCH_PORTAL_BASELINE:-} base_rate="" rate=""
  if [[ -n $baseline ]]; then
    portal_pages "$baseline" "baseline $baseline"
    base_rate=$rate
  fi
  portal_pages "$BUILD/tolvane-portal" "tolvane-portal"
  if [[ -n $base_rate ]]; then
    awk -v a="$rate" -v b="$base_rate" 'BEGIN {
      printf "pages per second, this portal / baseline: %.0f / %.0f = %.2f\n", a, b, a / b }'
  fi
}

# One portal binary's run of paging_portal; sets `rate` (pages per second).
portal_pages() {
  local binary=$1 label=$2
  local accounts=${BENCH_PORTAL_ACCOUNTS:-100000} runs=${BENCH_PAGING_RUNS:-5}
  local per_page=100
  local work
  work=$(mktemp -d)
  local started=$SECONDS
  "$binary" --port 0 --quiet --accounts "$accounts" >"$work/env" 2>"$work/log" &
  local portal=$!
  # shellcheck disable=SC2064 # the values are fixed now
  trap "kill $portal 2>/dev/null; rm -rf '$work'" EXIT
  for _ in $(seq 600); do [[ $(wc -l <"$work/env") -ge 2 ]] && break; sleep 0.1; done
  # shellcheck disable=SC1091 # written just now by the portal
  source "$work/env"
  local startup=$((SECONDS - started))
  local cli=("$BUILD/tolvane-cli" accounts list --all --per-page "$per_page")

  "${cli[@]}" >"$work/all.json"
  local records
  records=$(jq length "$work/all.json")
  [[ $records == "$accounts" ]] || { echo "expected $accounts records, got $records" >&2; return 1; }
  local pages=$(((accounts + per_page - 1) / per_page))

  local before after
  before=$(cpu_of "$portal")
  read -r wall cpu kb < <(median_of "$runs" "${cli[@]}")
  after=$(cpu_of "$portal")
  local portal_cpu portal_kb
  portal_cpu=$(awk -v a="$after" -v b="$before" -v n="$runs" 'BEGIN { print (a - b) / n }')
  portal_kb=$(awk '/VmHWM/ { print $2 }' "/proc/$portal/status")
  rate=$(awk -v p="$pages" -v w="$wall" 'BEGIN { print p / w }')

  echo "== portal ($label): accounts list --all over $pages pages of $per_page from a portal" \
    "holding $accounts accounts (start-up with them: ${startup}s; load: $(cut -d' ' -f1-3 /proc/loadavg))"
  awk -v runs="$runs" -v pages="$pages" -v wall="$wall" -v cpu="$cpu" -v kb="$kb" \
    -v pcpu="$portal_cpu" -v pkb="$portal_kb" 'BEGIN {
      printf "%-28s %9s %9s %11s\n", "", "wall s", "cpu s", "peak MB"
      printf "%-28s %9.2f %9.2f %11.1f\n", "tolvane-cli --all (x" runs ")", wall, cpu, kb / 1024
      printf "%-28s %9s %9.2f %11.1f\n", "tolvane-portal (per run)", "-", pcpu, pkb / 1024
      printf "pages per second: %.0f; portal cpu per page: %.3f ms (target < 1 ms);", pages / wall, pcpu * 1000 / pages
      printf " portal share of cpu time: %.0f%%\n", 100 * pcpu / (pcpu + cpu)
    }'
  kill "$portal"
  wait "$portal" 2>/dev/null || true
  rm -rf "$work"
  trap - EXIT
}
