#!/usr/bin/env bash
# Checks that a release can be rebuilt: clones the current commit into two folders of
# different names and runs scripts/release.sh in each, one after the other, the second with
# ccache off so that every object is compiled again. Both dist/SHA256SUMS must be identical:
# they cover every file, the Windows zip, MSI and manifests too.
#   scripts/reproducible-test.sh [BASE_URL]     (default: the built-in release server)
# Takes one full build of both programs; the Windows libraries (build-win-deps) are shared.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
base_url=${1:-$(sed -n 's/^set(TOLVANE_UPDATE_BASE_URL "\([^"]*\)".*/\1/p' CMakeLists.txt)}
commit=$(git rev-parse HEAD)
git diff --quiet HEAD || echo "note: uncommitted changes are not part of the check" >&2
scripts/windows-deps.sh build-win-deps
export TOLVANE_WINDOWS_DEPS=$root/build-win-deps

# Inside the work tree (ignored), so the first build may reuse compiled objects.
work=$root/build-reproducible
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
build() {
  local dir=$1
  shift
  echo "$(basename "$dir"): build started $(date -u '+%F %T') UTC in $dir"
  git clone -q --no-hardlinks "$root" "$dir"
  git -C "$dir" checkout -q --detach "$commit"
  (cd "$dir" && env "$@" scripts/release.sh "$base_url" >"$dir.log" 2>&1) ||
    { tail -20 "$dir.log" >&2; exit 1; }
}
build "$work/first" -u CCACHE_DISABLE
build "$work/second-build-folder" CCACHE_DISABLE=1

echo "first:"
cat "$work/first/dist/SHA256SUMS"
echo "second-build-folder:"
cat "$work/second-build-folder/dist/SHA256SUMS"
if ! diff "$work/first/dist/SHA256SUMS" "$work/second-build-folder/dist/SHA256SUMS"; then
  echo "reproducible test: the two builds of $commit differ" >&2
  exit 1
fi
echo "reproducible test: both builds of $commit give the same dist/"
