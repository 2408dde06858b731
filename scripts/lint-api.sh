#!/usr/bin/env bash
# Lints the API description with the pinned OpenAPI linter (recommended rules), as API tools
# outside this repository read it. Fails on any error; the README lists the warnings that stay.
# The linter is installed by scripts/setup.sh --test.
set -euo pipefail
cd "$(dirname "$0")/.."
redocly=.cache/redocly/node_modules/.bin/redocly
[ -x "$redocly" ] || {
  echo "lint-api: $redocly is missing; run scripts/setup.sh --test" >&2
  exit 1
}
# No usage reports and no update notices: the run is offline and its output is the findings.
REDOCLY_TELEMETRY=off REDOCLY_SUPPRESS_UPDATE_NOTICE=true NO_UPDATE_NOTIFIER=1 \
  "$redocly" lint --extends recommended --format summary api/portal.openapi.yaml 2>&1 |
  grep -v -e '[║╔╚]' -e '^$'
exit "${PIPESTATUS[0]}"
