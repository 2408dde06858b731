#!/usr/bin/env bash
# Fails, listing the files, when a tracked C++ file differs from what the project's clang-format
# (Debian's clang-format-14, style in .clang-format) makes of it. Generated files opt out with
# "// clang-format off" and so pass as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format not found (scripts/setup.sh installs it)" >&2
  exit 1
fi
drift=()
while IFS= read -r -d '' file; do
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || drift+=("$file")
done < <(git ls-files -z -- '*.cpp' '*.h')
if [ ${#drift[@]} -gt 0 ]; then
  echo "files not formatted; run $format -i on them:" >&2
  printf '  %s\n' "${drift[@]}" >&2
  exit 1
fi
