#!/usr/bin/env bash
# Regenerates the API client and the resource command tree from api/portal.openapi.yaml.
#   tools/gen/generate.sh           write the generated files into the work tree
#   tools/gen/generate.sh --check   generate into a temporary folder and fail, listing the
#                                   committed files that differ (stale or missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
gen=(/usr/bin/python3 "$root/tools/gen/gen.py" "$root/api/portal.openapi.yaml")

case "${1:-}" in
  "")
    "${gen[@]}" "$root" >/dev/null
    ;;
  --check)
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    generated=$("${gen[@]}" "$tmp")
    stale=()
    while IFS= read -r rel; do
      cmp -s "$tmp/$rel" "$root/$rel" || stale+=("$rel")
    done <<<"$generated"
    if [ ${#stale[@]} -gt 0 ]; then
      echo "generated files are stale; run tools/gen/generate.sh:" >&2
      printf '  %s\n' "${stale[@]}" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac
