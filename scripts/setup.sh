#!/usr/bin/env bash
# Installs the Debian packages the project needs; does nothing when all are present.
#   scripts/setup.sh         what building and running the program need (scripts/run.sh)
#   scripts/setup.sh --test  that, plus the test toolchain (scripts/test.sh)
set -euo pipefail

# Building and running: compiler, build tools and the libraries the program and the local
# portal link.
build_packages=(
  cmake ninja-build g++ pkg-config
  libcurl4-openssl-dev libssl-dev libyaml-cpp-dev libtomlplusplus-dev
  libcpp-httplib-dev libsqlite3-dev
)
# Testing: the second compiler and sanitizer runtime, test libraries (zlib makes the
# portal tests' compressed bodies) and servers, the code
# generator's interpreter, the shells whose completion is driven for real, manual page and
# Debian package tools, and the benchmark tools.
test_packages=(
  clang clang-format-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev zlib1g-dev
  python3 python3-yaml
  bash bash-completion zsh fish
  man-db groff-base dpkg-dev file
  jq curl hyperfine openssl
)

packages=("${build_packages[@]}")
case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}") ;;
  *)
    echo "usage: $0 [--test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
