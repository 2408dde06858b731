#!/usr/bin/env bash
# Installs the Debian packages the project needs; does nothing when all are present.
#   scripts/setup.sh         what building and running the program need (scripts/run.sh)
#   scripts/setup.sh --test  that, plus the test toolchain (scripts/test.sh)
set -euo pipefail

# Building and running: compiler, build tools and the libraries the program and the local
# portal link (zlib, brotli and zstd decode the answers' content encodings; zlib also the
# portal's request bodies).
build_packages=(
  cmake ninja-build g++ pkg-config
  libcurl4-openssl-dev libssl-dev libyaml-cpp-dev libtomlplusplus-dev
  libmicrohttpd-dev libgnutls28-dev zlib1g-dev libbrotli-dev libzstd-dev libsqlite3-dev
)
# Testing: the second compiler and sanitizer runtime, test libraries (cpp-httplib for the
# stand-in servers and clients) and servers, the code
# generator's interpreter, the JSON Schema
# validator the portal's answers are checked with, the shells whose completion is driven for
# real, manual page and Debian package tools (lintian checks the packages), the Windows
# install files' tools (wixl and msitools build the MSI, faketime stops its clock, zip), the
# benchmark tools, and the mingw zlib the Windows build decodes answers with
# (scripts/windows-deps.sh installs the rest of that toolchain).
test_packages=(
  clang clang-format-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev
  python3 python3-yaml python3-jsonschema
  bash bash-completion zsh fish
  man-db groff-base dpkg-dev file lintian
  wixl msitools faketime zip unzip
  jq gojq curl hyperfine openssl
  libz-mingw-w64-dev
)

# PowerShell, which the PowerShell completion script, the program's PowerShell words and the
# Windows replay line are tested in: a .NET global tool (into ~/.dotnet/tools) where the .NET
# SDK is present. A later PowerShell may need a newer .NET than the one installed.
pwsh_version=7.6.9

# The OpenAPI linter the API description must pass (scripts/lint-api.sh), from the npm registry
# at this version, into a folder of the work tree that git ignores.
redocly_version=2.77.0
redocly_dir=.cache/redocly
# A TypeScript client generated from the description, type-checked and run against the portal
# (tests/api/client_workflow_test.py): the generator, its fetch client and the compiler.
client_tools=(openapi-typescript@7.13.0 openapi-fetch@0.17.0 typescript@5.9.3)
client_dir=.cache/ts-client

packages=("${build_packages[@]}")
test_tools=0
case "${1:-}" in
  "") ;;
  --test)
    packages+=("${test_packages[@]}")
    test_tools=1
    ;;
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

if [ "$test_tools" = 1 ]; then
  cd "$(dirname "$0")/.."
  if [ "$("$redocly_dir/node_modules/.bin/redocly" --version 2>/dev/null)" != "$redocly_version" ]; then
    command -v npm >/dev/null || {
      echo "setup: npm is needed to install the OpenAPI linter" >&2
      exit 1
    }
    echo "installing: @redocly/cli@$redocly_version (npm, into $redocly_dir)" >&2
    npm install --prefix "$redocly_dir" --no-audit --no-fund --no-save --loglevel=error \
      "@redocly/cli@$redocly_version" >/dev/null
  fi
  if [ "$(cat "$client_dir/installed" 2>/dev/null)" != "${client_tools[*]}" ]; then
    echo "installing: ${client_tools[*]} (npm, into $client_dir)" >&2
    npm install --prefix "$client_dir" --no-audit --no-fund --no-save --loglevel=error \
      "${client_tools[@]}" >/dev/null
    echo "${client_tools[*]}" >"$client_dir/installed"
  fi
  if [ "$("$HOME/.dotnet/tools/pwsh" --version 2>/dev/null)" != "PowerShell $pwsh_version" ]; then
    if command -v dotnet >/dev/null; then
      echo "installing: PowerShell $pwsh_version (dotnet global tool, into ~/.dotnet/tools)" >&2
      # Another version already there is moved to this one.
      verb=install
      [ ! -e "$HOME/.dotnet/tools/pwsh" ] || verb=update
      DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 \
        dotnet tool "$verb" --global PowerShell --version "$pwsh_version" >/dev/null
    else
      echo "setup: no .NET SDK (dotnet): PowerShell not installed, its tests will be skipped" >&2
    fi
  fi
fi
