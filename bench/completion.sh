# The completion section of bench/run.sh (sourced by it; uses its ROOT, BUILD and build).
# One Tab in bash, zsh and fish, next to the program's start-up (`version`), for a value
# (--s of sites list) and for IDs (sites get <Tab>) from a local stand-in portal.
# Settings: BENCH_TABS (Tabs timed per case, best kept, default 20).

# Milliseconds of the fastest of N runs of a command (stdout and stderr discarded).
fastest_ms() {
  local n=$1 best="" start end ms
  shift
  for _ in $(seq "$n"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ms=$(((end - start) / 1000))
    if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
  done
  awk -v us="$best" 'BEGIN{printf "%.1f", us / 1000}'
}

section_completion() {
  build tolvane-cli
  local tabs=${BENCH_TABS:-20} cli=$BUILD/tolvane-cli work
  work=$(mktemp -d)
  "$cli" completion bash >"$work/bash"
  "$cli" completion zsh >"$work/zsh"
  "$cli" completion fish >"$work/fish"

  # A portal stand-in that answers every list with the same 50 records.
  python3 - "$work/port" <<'PY' &
import http.server, json, sys
body = json.dumps([{"id": f"site-{i}", "name": f"Site {i}"} for i in range(50)]).encode()
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a):
        pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
open(sys.argv[1], "w").write(str(s.server_address[1]))
s.serve_forever()
PY
  local server=$!
  for _ in $(seq 50); do [[ -s $work/port ]] && break; sleep 0.1; done
  export TOLVANE_API_URL=http://127.0.0.1:$(cat "$work/port") TOLVANE_API_KEY=bench
  export PATH=$BUILD:$PATH

  # bash and fish: the shell with the script loaded, with and without one completion; the
  # difference is the Tab.
  local bash_fn='fn=$(complete -p tolvane-cli); fn=${fn#*-F }; fn=${fn%% *}'
  bash_tab() {
    bash --norc -c "source $work/bash; $bash_fn; COMP_WORDS=(tolvane-cli $1 ''); \
      COMP_CWORD=\$(( \${#COMP_WORDS[@]} - 1 )); \$fn tolvane-cli"
  }
  fish_tab() { fish --no-config -c "source $work/fish; complete -C 'tolvane-cli $1 '"; }
  # zsh: timed inside an interactive zsh around the completion widget itself.
  zsh_tab() {
    zsh -f -c '
      zmodload zsh/zpty; zpty z zsh -f -i
      step() { zpty -w z "$1"; zpty -r z junk "*READY>*" || exit 5; }
      step "PROMPT=READY\\> ; autoload -U compinit; compinit -u -D; source $1"
      step "zmodload zsh/datetime; timed() { local t=\$EPOCHREALTIME; zle complete-word; \
        print -r -- \$(( (EPOCHREALTIME - t) * 1000 )) >> $2; }; zle -N timed; \
        bindkey \"^I\" timed; zstyle \":completion:*\" list-prompt \"\""
      for i in {1..'"$tabs"'}; do zpty -w -n z "tolvane-cli $3 "$'\''\t\C-u'\''; step ":"; done
      zpty -d z' zsh "$work/zsh" "$work/zsh-$2" "$1"
    sort -n "$work/zsh-$2" | head -1 | awk '{printf "%.1f", $1}'
  }

  local start base_bash base_fish
  start=$(fastest_ms "$tabs" "$cli" version)
  base_bash=$(fastest_ms "$tabs" bash --norc -c "source $work/bash")
  base_fish=$(fastest_ms "$tabs" fish --no-config -c "source $work/fish")
  echo "== completion: one Tab, fastest of $tabs (ms); start-up of tolvane-cli version: $start ms"
  printf '%-36s %8s %8s %8s\n' "" bash zsh fish
  local label words
  for label in "value: sites list --s <Tab>" "IDs: sites get <Tab> (50 records)"; do
    case $label in value*) words="sites list --s" ;; *) words="sites get" ;; esac
    local b f z
    b=$(fastest_ms "$tabs" bash_tab "$words")
    f=$(fastest_ms "$tabs" fish_tab "$words")
    z=$(zsh_tab "$words" "${label%%:*}")
    awk -v l="$label" -v b="$b" -v bb="$base_bash" -v z="$z" -v f="$f" -v bf="$base_fish" \
      -v s="$start" 'BEGIN {
        printf "%-36s %8.1f %8.1f %8.1f   (x start-up: %.1f %.1f %.1f)\n", l, b - bb, z, f - bf,
          (b - bb) / s, z / s, (f - bf) / s }'
  done
  kill "$server"
  rm -rf "$work"
}
