#!/usr/bin/env bash
# Fails when generated code is stale against the API description, or when the generator that
# would tell is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x tools/gen/generate.sh ]; then
  echo "check-generated: tools/gen/generate.sh is missing or not executable" >&2
  exit 1
fi
tools/gen/generate.sh --check
