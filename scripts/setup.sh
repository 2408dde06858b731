#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang clang-format-14 libclang-rt-14-dev pkg-config
  libcurl4-openssl-dev libssl-dev libyaml-cpp-dev libtomlplusplus-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev
  python3 python3-yaml bash jq curl hyperfine openssl
)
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
