#!/usr/bin/env bash
# Builds the program and runs it.
#   scripts/run.sh            a short real session against a local portal with a demo estate
#                             (tolvane-portal on a free port, stopped at the end)
#   scripts/run.sh ARGS...    runs that one command (scripts/run.sh sites list --format table)
#                             against your own configuration
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
log=build/build.log
mkdir -p build
# Quiet when the build succeeds; a failing build shows the compiler's messages.
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF \
  -DTOLVANE_PORTAL=ON &&
  cmake --build build -j2; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "build failed (log: $log)" >&2
  exit 1
fi
if [ $# -gt 0 ]; then
  exec build/tolvane-cli "$@"
fi

work=$(mktemp -d)
portal=""
cleanup() {
  if [ -n "$portal" ]; then
    kill -TERM "$portal" 2>/dev/null || true
    wait "$portal" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

build/tolvane-portal --port 0 --quiet >"$work/env" 2>"$work/portal.log" &
portal=$!
for _ in $(seq 100); do
  [ "$(wc -l <"$work/env")" -ge 2 ] && break
  kill -0 "$portal" 2>/dev/null || { cat "$work/portal.log" >&2; exit 1; }
  sleep 0.1
done
# shellcheck disable=SC1091 # written just now by the portal
source "$work/env"
echo "A local portal with a demo estate is running at $TOLVANE_API_URL;"
echo "tolvane-cli finds it through TOLVANE_API_URL and TOLVANE_API_KEY."

# Prints the command line, then runs it. A failure shows its message and hint (the usage
# text that follows them is left out here) and its exit status, and the session goes on.
show() {
  local line="tolvane-cli" a
  for a in "$@"; do
    if [[ $a =~ [^A-Za-z0-9_./:=,@-] ]]; then line+=" \"$a\""; else line+=" $a"; fi
  done
  printf '\n$ %s\n' "$line"
  local status=0
  build/tolvane-cli "$@" 2>"$work/err" || status=$?
  sed '/^Usage:/,$d' "$work/err" >&2
  [ "$status" -eq 0 ] || echo "(exit status $status)"
}

show sites list --format table --columns id,name,country_code,time_zone
show units list --unit-type-eq storage --s "width desc" --per-page 5 \
  --format table --columns id,name,unit_type,width,site_id
show accounts list --name-search anna --per-page 4 --all --format table --columns id,name,email
show visits aggregate --aggregate count --group-by started_at:day \
  --range-from "$(date -u -d '6 days ago' +%Y-%m-%dT00:00:00Z)" \
  --range-to "$(date -u +%Y-%m-%dT00:00:00Z)" --format table

printf '\n$ tolvane-cli tenants create --name "Harbour Crafts Ltd" --tenant-type company\n'
created=$(build/tolvane-cli tenants create --name "Harbour Crafts Ltd" --tenant-type company)
echo "$created"
id=$(jq -r .id <<<"$created")
show tenants get "$id" --format table --columns id,name,tenant_type
show tenants update "$id" --name "Harbour Crafts GmbH" --format table --columns id,name,updated_at
show tenants delete "$id"
show sites list --s "population desc"
echo
echo "Done; the portal has stopped. To keep one running for your own commands and scripts,"
echo "see scripts/sandbox.sh."
