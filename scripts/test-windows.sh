#!/usr/bin/env bash
# Builds the Windows program and its unit tests with mingw-w64 and runs them under wine:
# the unit tests, then the end-to-end tests of the Linux build (build/, made first by
# scripts/test.sh) against the Windows program, served by the same Linux-side stand-ins.
# One wineserver stays up for the whole run, so each start of the program costs
# milliseconds rather than seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/build-windows.sh --tests >/dev/null

export WINEPREFIX=$root/build-win/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko installer prompts when the prefix is first made.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[ -d "$WINEPREFIX/drive_c" ] || "$wine" wineboot -i >/dev/null 2>&1
wineserver -p
trap 'wineserver -k || true' EXIT

echo "== Windows unit tests under wine"
(cd build-win && ctest --output-on-failure -j2 --timeout 300)

# Left out here: tests that put a configuration file in the Unix home folder (the Windows
# program searches the user profile folder, tested by WindowsProgramE2E instead), the update
# tests, whose release stand-in serves HTTPS under a throw-away certificate authority that
# only the Linux program can be told to trust (WinHTTP trusts the Windows store alone), and
# the bash completion tests, where bash itself would have to start a Windows program.
e2e_skip=(
  'ConfigFileE2E.*'
  'ConfigPrecedenceE2E.*'
  'ShellRootE2E.InitializerRunsForActionsOnly'
  'UpdateE2E.*'
  'BashCompletion.*'
)
filter="-$(IFS=:; echo "${e2e_skip[*]}")"
echo "== end-to-end tests against tolvane-cli.exe under wine"
TOLVANE_CLI=$root/build-win/tolvane-cli.exe TOLVANE_CLI_LAUNCHER=$wine \
  TOLVANE_FILE_MANAGER=$root/build-win/file-manager/explorer.exe \
  build/tests/e2e/e2e_test --gtest_filter="$filter" --gtest_brief=1
