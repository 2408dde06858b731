#!/usr/bin/env bash
# Builds one release into dist/ (or FOLDER), to be published at BASE_URL:
#   tolvane-cli-<version>-linux-amd64         the Linux program (it links the libraries of the
#                                             Debian release it is built on)
#   tolvane-cli-<version>-windows-amd64.exe   the Windows program
#   tolvane-cli-<version>-windows-amd64.zip   the Windows program with its README, copyright
#                                             and PowerShell completion script
#   tolvane-cli-<version>-windows-amd64.msi   its installer; winget/ and scoop/ hold the
#                                             manifests of both (scripts/windows-release.sh)
#   tolvane-cli_<version>_amd64.deb, tolvane-portal_<version>_amd64.deb
#   cli/releases/latest.json                  the manifest `update` reads, assets under BASE_URL
#   SHA256SUMS                                of every file above
# The programs are built to update from BASE_URL. Every file is a function of the source and
# SOURCE_DATE_EPOCH (default: the last commit's time), so a rebuild gives the same bytes.
#   scripts/release.sh BASE_URL [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: scripts/release.sh BASE_URL [FOLDER]" >&2
  exit 2
fi
base_url=${1%/}
dist=${2:-dist}
fail() {
  echo "release: $*" >&2
  exit 1
}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    fail "no git history to take the time from: set SOURCE_DATE_EPOCH"
fi
export SOURCE_DATE_EPOCH

version=$(sed -n 's/^project(tolvane-cli VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
linux=tolvane-cli-$version-linux-$arch
windows=tolvane-cli-$version-windows-amd64.exe

# Own build folders: the release server setting must not leak into the test builds.
cmake -S . -B build-dist -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF \
  -DTOLVANE_PORTAL=ON -DTOLVANE_VERSION_OVERRIDE= -DTOLVANE_UPDATE_BASE_URL="$base_url" >/dev/null
cmake --build build-dist -j2
scripts/build-windows.sh --dir build-dist-win -DTOLVANE_VERSION_OVERRIDE= \
  -DTOLVANE_UPDATE_BASE_URL="$base_url"

# The folder is emptied first: SHA256SUMS covers all it holds.
if [ -e "$dist" ] && [ ! -e "$dist/SHA256SUMS" ] && [ -n "$(ls -A "$dist")" ]; then
  fail "$dist holds files but no SHA256SUMS: not a release folder, remove it first"
fi
rm -rf "$dist"
mkdir -p "$dist/cli/releases"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# CPack clamps the packages' file times to SOURCE_DATE_EPOCH, sorts their members and writes
# gzip without name or time.
rm -f build-dist/tolvane-*.deb
out=$(cd build-dist && cpack -G DEB 2>&1) || fail "cpack: $out"
cp build-dist/tolvane-cli_"$version"_"$arch".deb build-dist/tolvane-portal_"$version"_"$arch".deb \
  "$dist/"
# Stripped as the package strips it: the same bytes as the packaged /usr/bin/tolvane-cli.
strip -o "$dist/$linux" build-dist/tolvane-cli
# strip stamps a PE file with SOURCE_DATE_EPOCH (the linker leaves the stamp zero).
x86_64-w64-mingw32-strip -o "$dist/$windows" build-dist-win/tolvane-cli.exe
pe_header=$(od -An -tu4 -j60 -N4 "$dist/$windows" | tr -d ' ')
pe_time=$(od -An -tu4 -j$((pe_header + 8)) -N4 "$dist/$windows" | tr -d ' ')
[ "$pe_time" = "$SOURCE_DATE_EPOCH" ] || [ "$pe_time" = 0 ] ||
  fail "$windows: PE time stamp $pe_time is neither SOURCE_DATE_EPOCH ($SOURCE_DATE_EPOCH) nor 0"

# The completion script the program prints, the same on every system.
build-dist/tolvane-cli completion powershell >"$work/tolvane-cli.ps1"
scripts/windows-release.sh "$version" "$base_url" "$dist" "$dist/$windows" "$work/tolvane-cli.ps1"

# Written by the program's own manifest code, and read back by it.
build-dist/src/shell/update/tolvane-release-manifest "$version" "$base_url" \
  "linux/$arch=$dist/$linux" "windows/amd64=$dist/$windows" >"$dist/cli/releases/latest.json"

sums=$(cd "$dist" && find . -type f -printf '%P\n' | LC_ALL=C sort | xargs sha256sum)
echo "$sums" >"$dist/SHA256SUMS"
echo "$dist/ (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):"
cat "$dist/SHA256SUMS"
