#!/usr/bin/env bash
# Keeps a local portal running for your own commands and scripts, with its records in an
# SQLite file so that they survive a restart.
#   scripts/sandbox.sh [DB] [tolvane-portal options...]
# DB defaults to ./sandbox.db. A new file gets the demo estate and a key; an existing one
# keeps its records and key. The two `export` lines it prints are also written to DB's
# name with .env (sandbox.env), so another terminal can `source sandbox.env`. The port is
# 7480 unless you pass --port. Ctrl-C stops it; nothing committed is lost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
db=sandbox.db
if [ $# -gt 0 ] && [[ $1 != -* ]]; then
  db=$1
  shift
fi
if [ ! -x "$root/build/tolvane-portal" ]; then
  "$root/scripts/setup.sh"
  cmake -S "$root" -B "$root/build" -G Ninja -DTOLVANE_TESTS=OFF -DTOLVANE_PORTAL=ON >/dev/null
  cmake --build "$root/build" -j2 --target tolvane-portal tolvane-cli >/dev/null
fi
envfile=${db%.db}.env
exec "$root/build/tolvane-portal" --db "$db" "$@" > >(tee "$envfile")
