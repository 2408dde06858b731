#!/usr/bin/env bash
# Makes the Debian package in a built tree, installs it with apt as a user would, checks the
# program, a manual page and a completion in a fresh login-like bash, then removes the package
# and checks that none of its files is left behind.
#   scripts/package-test.sh [build-dir]     (default: build; needs root or sudo)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(cd "${1:-build}" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
fail() {
  echo "package test: $*" >&2
  exit 1
}

# Tests of several work trees on one machine would install the same package: one at a time.
exec 9>/tmp/tolvane-cli-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' tolvane-cli 2>/dev/null | grep -q "install ok installed"; then
  fail "tolvane-cli is installed already; remove it before running this test"
fi

rm -f "$dir"/tolvane-cli_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
debs=("$dir"/tolvane-cli_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "cpack made no package in $dir"
echo "package: $(basename "$deb")"
echo "Depends: $(dpkg-deb --field "$deb" Depends)"
version=$(dpkg-deb --field "$deb" Version)

home=$(mktemp -d)
removed=0
cleanup() {
  [ "$removed" = 1 ] || $sudo env DEBIAN_FRONTEND=noninteractive \
    apt-get purge -y -qq tolvane-cli >/dev/null 2>&1 || true
  rm -rf "$home"
}
trap cleanup EXIT

$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
mapfile -t owned < <(dpkg -L tolvane-cli)

[ "$(command -v tolvane-cli)" = /usr/bin/tolvane-cli ] || fail "tolvane-cli is not on PATH"
[ "$(tolvane-cli version)" = "tolvane-cli $version" ] || fail "version: $(tolvane-cli version)"
man -w tolvane-cli | grep -qx '/usr/share/man/man1/tolvane-cli.1.*' || fail "no manual page"
man -w tolvane-cli-sites-list >/dev/null || fail "no manual page for sites list"

# The package manager owns the program: update must leave it alone and point at apt.
if out=$(tolvane-cli update 2>&1); then fail "update ran on a packaged program"; fi
grep -q "update it with apt" <<<"$out" || fail "update said: $out"
[ -z "$(dpkg --verify tolvane-cli)" ] || fail "package files changed: $(dpkg --verify tolvane-cli)"

# A fresh bash as a new user gets it: the skeleton .bashrc loads bash-completion, which finds
# the package's completion file on first use.
cp /etc/skel/.bashrc "$home/"
answer=$(env -i HOME="$home" PATH=/usr/bin:/bin TERM=dumb bash -i -c '
  _completion_loader tolvane-cli 2>/dev/null || __load_completion tolvane-cli
  COMP_WORDS=(tolvane-cli sites ar); COMP_CWORD=2; COMP_LINE="tolvane-cli sites ar"
  COMP_POINT=${#COMP_LINE}
  $(complete -p tolvane-cli | sed -n "s/.*-F \([^ ]*\) .*/\1/p") tolvane-cli ar sites
  printf "%s\n" "${COMPREPLY[@]}"' 2>/dev/null)
[ "$answer" = "areas" ] || fail "completion of 'tolvane-cli sites ar' gave: $answer"

$sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tolvane-cli >/dev/null
removed=1
if dpkg-query -W -f='${Status}' tolvane-cli 2>/dev/null | grep -q "installed"; then
  fail "still installed after purge"
fi
for path in "${owned[@]}"; do
  # Folders shared with other packages stay; anything of this package's own must go.
  if [ -e "$path" ] && ! [ -d "$path" ]; then fail "left behind: $path"; fi
done
for folder in /usr/share/doc/tolvane-cli; do
  [ ! -e "$folder" ] || fail "left behind: $folder"
done
echo "package installs, works and removes cleanly"
