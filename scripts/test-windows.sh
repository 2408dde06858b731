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
# Fails when a server for this prefix is already up, which serves just as well.
wineserver -p || true
# The first program of a session starts wine's background services, which inherit its
# standard streams and outlive it: started here, they hold no pipe a test reads to the end.
"$wine" wineboot </dev/null >/dev/null 2>&1
trap 'wineserver -k || true' EXIT

echo "== Windows unit tests under wine"
(cd build-win && ctest --output-on-failure -j2 --timeout 300)

# Left out here: tests that put a configuration file in the Unix home folder (the Windows
# program searches the user profile folder, tested by WindowsProgramE2E instead); the update
# tests, whose release stand-in serves HTTPS under a throw-away certificate authority that
# only the Linux program can be told to trust (WinHTTP trusts the Windows store alone; the
# Windows update runs for real in scripts/release-test.sh, whose prefix trusts its own
# authority); the completion tests that drive bash, zsh and fish, which cannot start a
# Windows program by name (WindowsProgramE2E asks the program's completion directly), and so
# the PowerShell ones, which drive the Linux pwsh; the
# progress line, which needs a console and gets a Unix pseudo-terminal; and the trace tests,
# which compare the request with the one curl replays: WinHTTP adds "Connection: Keep-Alive"
# and puts Host last, and wine keeps no request statistics to tell a new connection from a
# reused one.
# Also the memory tests that start the program under an address-space limit (the limit binds
# wine's own loader, which cannot start under it). The lost-output tests run: wine gives the
# Windows program the same reasons for /dev/full and a closed descriptor as the C library.
e2e_skip=(
  'ConfigFileE2E.*'
  'ConfigPrecedenceE2E.*'
  'ShellRootE2E.InitializerRunsForActionsOnly'
  'UpdateE2E.*'
  'BashCompletion.*'
  'ShellCompletion.*'
  'IdCompletion.*'
  'PowerShellE2E.*'
  'ProgressE2E.*'
  'TraceE2E.*'
  'MemoryLimitE2E.EndlessAnswerEndsWithAClearError'
  'MemoryLimitE2E.AnswerDeclaringGigabytesIsRefusedBeforeItArrives'
  'MemoryLimitE2E.CompressedAnswerInflatingPastTheCeilingStopsThere'
)
filter="-$(IFS=:; echo "${e2e_skip[*]}")"
echo "== end-to-end tests against tolvane-cli.exe under wine"
# The local portal is the Linux one: the Windows program talks to it over loopback.
e2e_under_wine() {
  TOLVANE_CLI=$root/build-win/tolvane-cli.exe TOLVANE_CLI_LAUNCHER=$wine \
    TOLVANE_PORTAL=$root/build/tolvane-portal \
    TOLVANE_FILE_MANAGER=$root/build-win/file-manager/explorer.exe \
    build/tests/e2e/e2e_test --gtest_brief=1 "$@"
}
# On a loaded machine a start of the Windows program under wine has been seen to end with
# status 1 and nothing on either stream (one test in about 4 of 15 runs of this phase, a
# different test each time, never on the Linux program and never twice). A failed test is
# run once more on its own, and the rerun is named here: a failure that comes again fails.
log=$(mktemp)
trap 'rm -f "$log"; wineserver -k || true' EXIT
if ! e2e_under_wine --gtest_filter="$filter" 2>&1 | tee "$log"; then
  failed=$(sed -n -E 's/^\[  FAILED  \] ([^ ,]+)(,| \().*/\1/p' "$log" | sort -u | paste -sd: -)
  [ -n "$failed" ] || exit 1
  echo "== the failed tests once more, on their own: $failed"
  e2e_under_wine --gtest_filter="$failed"
  echo "test-windows: passed only when run again: $failed" >&2
fi
