#!/usr/bin/env bash
# Fails when generated code is stale against the API description (nothing generated yet).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x tools/gen/generate.sh ]; then
  tools/gen/generate.sh --check
fi
