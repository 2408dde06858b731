# The start-up section of bench/run.sh (sourced by it; uses its ROOT, BUILD and build).
# Settings: BENCH_STARTUP_ROUNDS (rounds of the interleaved spawn loop, default 300).

# Instructions a command executes from its first one in the loader to exit, or "-" without
# valgrind. Unlike time, this does not move with the machine's load.
instructions() {
  if ! command -v valgrind >/dev/null; then
    echo -
    return
  fi
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null </dev/null |
    sed -n -E 's/.*Collected : ([0-9]+).*/\1/p'
}

# Shared libraries a program names, sorted, on one line.
needed() {
  readelf -d "$1" | sed -n -E 's/.*\(NEEDED\).*\[(.*)\]/\1/p' | sort | tr '\n' ' '
}

# Start-up of three light commands against a one-line program with the same shared libraries.
section_startup() {
  build tolvane-cli minimal_main minimal_main_libs spawn_timer
  local rounds=${BENCH_STARTUP_ROUNDS:-300}
  local cli=$BUILD/tolvane-cli
  local names=("version" "sites units create --help" "__complete sites units ''"
    "minimal, same libraries" "minimal, plain")
  local -a c0=("$cli" version) c1=("$cli" sites units create --help)
  local -a c2=("$cli" __complete sites units "") c3=("$BUILD/bench/minimal_main_libs")
  local -a c4=("$BUILD/bench/minimal_main")

  # Each must succeed and say something, or the timing would be of an early failure.
  local i
  for i in 0 1 2 3 4; do
    unset -n cmd
    local -n cmd=c$i
    local bytes
    bytes=$("${cmd[@]}" </dev/null | wc -c)
    [[ $bytes -gt 0 ]] || { echo "startup: ${names[i]} printed nothing" >&2; return 1; }
  done
  local ours_libs mine_libs
  ours_libs=$(needed "$cli")
  mine_libs=$(needed "$BUILD/bench/minimal_main_libs")

  local results
  results=$("$BUILD/bench/spawn_timer" "$rounds" -- "${c0[@]}" -- "${c1[@]}" -- "${c2[@]}" \
    -- "${c3[@]}" -- "${c4[@]}")
  local ir=()
  for i in 0 1 2 3 4; do
    unset -n cmd
    local -n cmd=c$i
    ir+=("$(instructions "${cmd[@]}")")
  done

  echo "== startup: $rounds interleaved rounds of each command" \
    "(load: $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "   tolvane-cli needs:      $ours_libs"
  echo "   minimal (libs) needs:   $mine_libs"
  local base_line
  base_line=$(sed -n 4p <<<"$results")
  local base_wall base_cpu
  base_wall=$(sed -E 's/wall_median_us=([0-9]+).*/\1/' <<<"$base_line")
  base_cpu=$(sed -E 's/.*cpu_median_us=([0-9]+).*/\1/' <<<"$base_line")
  printf "%-28s %9s %15s %8s %14s %9s %9s %10s\n" "" "wall us" "p25-p75" "cpu us" \
    "instructions" "wall/min" "cpu/min" "instr/min"
  for i in 0 1 2 3 4; do
    local line
    line=$(sed -n "$((i + 1))p" <<<"$results")
    case $line in *failures=0) ;; *) echo "startup: ${names[i]} failed: $line" >&2; return 1 ;; esac
    awk -v name="${names[i]}" -v line="$line" -v ir="${ir[i]}" -v base_wall="$base_wall" \
      -v base_cpu="$base_cpu" -v base_ir="${ir[3]}" 'BEGIN {
        split(line, f, /[ =]/)
        irs = ir == "-" ? "-" : sprintf("%d", ir)
        irr = (ir == "-" || base_ir == "-") ? "-" : sprintf("%.2fx", ir / base_ir)
        printf "%-28s %9d %7d-%-7d %8d %14s %8.2fx %8.2fx %10s\n", name, f[2], f[4], f[6], f[8],
          irs, f[2] / base_wall, f[8] / base_cpu, irr
      }'
  done
  echo "target: each command's wall time <= 1.3x the minimal program with the same libraries"
  echo "(medians over interleaved rounds; cpu is the child's user+system time;" \
    "minimal-with-libraries cpu ${base_cpu} us)"
}
