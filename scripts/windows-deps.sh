#!/usr/bin/env bash
# Prepares the libraries of the Windows build in a prefix (default build-win-deps/):
# yaml-cpp compiled for mingw from Debian's source package (fetched with apt-get source, into
# the prefix, never into the repository), GoogleTest from Debian's googletest sources, and
# toml++'s headers; zlib is Debian's mingw build (libz-mingw-w64-dev). Does nothing when the
# prefix is complete.
#   scripts/windows-deps.sh [prefix]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=$(realpath -m "${1:-build-win-deps}")
toolchain=$root/cmake/mingw-w64-x86_64.cmake
[ -f "$prefix/.complete" ] && exit 0

packages=(g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64 dpkg-dev libtomlplusplus-dev googletest
  cmake ninja-build)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

work=$prefix/work
mkdir -p "$work" "$prefix/include"

# A private apt state with one deb-src line: the machine's own sources stay untouched.
# The source package is the one of the installed Linux library, so both builds parse alike.
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
. /etc/os-release
echo "deb-src http://deb.debian.org/debian $VERSION_CODENAME main" >"$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)")
apt-get "${apt_opts[@]}" update -qq
yaml_version=$(dpkg-query -W -f='${source:Version}' libyaml-cpp-dev 2>/dev/null || true)
rm -rf "$work/yaml-cpp" && mkdir -p "$work/yaml-cpp"
(cd "$work/yaml-cpp" &&
  apt-get "${apt_opts[@]}" source -qq "yaml-cpp${yaml_version:+=$yaml_version}" >/dev/null)
yaml_src=$(find "$work/yaml-cpp" -mindepth 1 -maxdepth 1 -type d -name 'yaml-cpp-*' | head -1)

cmake_cross() {
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" >/dev/null
  cmake --build "$build" -j2 >/dev/null
  cmake --install "$build" >/dev/null
}
cmake_cross "$yaml_src" "$work/yaml-cpp-build" -DYAML_CPP_BUILD_TESTS=OFF \
  -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF
cmake_cross /usr/src/googletest "$work/googletest-build" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

rm -rf "$prefix/include/toml++"
cp -r /usr/include/toml++ "$prefix/include/toml++"

rm -rf "$work/yaml-cpp" "$work/yaml-cpp-build" "$work/googletest-build"
touch "$prefix/.complete"
