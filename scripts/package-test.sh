#!/usr/bin/env bash
# Makes the Debian packages in a built tree (tolvane-cli and tolvane-portal), checks them with
# lintian, installs both with apt as a user would, checks the program, a manual page and a
# completion in a fresh login-like bash, runs a command against the installed portal, then
# purges both and checks that none of their files is left behind.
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
packages=(tolvane-cli tolvane-portal)

# Tests of several work trees on one machine would install the same packages: one at a time.
exec 9>/tmp/tolvane-cli-package-test.lock
flock 9
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    fail "$p is installed already; remove it before running this test"
  fi
done

rm -f "$dir"/tolvane-*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
debs=()
for p in "${packages[@]}"; do
  found=("$dir/${p}"_*.deb)
  [ -f "${found[0]}" ] || fail "cpack made no $p package in $dir (is tolvane-portal built?)"
  debs+=("${found[0]}")
  echo "package: $(basename "${found[0]}"), Installed-Size $(dpkg-deb --field "${found[0]}" \
    Installed-Size) KiB"
  echo "Depends: $(dpkg-deb --field "${found[0]}" Depends)"
done
version=$(dpkg-deb --field "${debs[0]}" Version)

# Every error and warning fails, unless the package overrides it with its reason: each
# override line stands below a comment that says why.
for f in packaging/*.lintian-overrides; do
  awk '/^#/ { why = 1; next } /^[[:space:]]*$/ { why = 0; next }
       !why { print FILENAME ": no reason above: " $0; bad = 1 } END { exit bad }' "$f" ||
    fail "lintian override without a reason"
done
if ! out=$(lintian --fail-on error,warning "${debs[@]}" 2>&1); then
  fail "lintian:
$out"
fi
grep -v '^running with root privileges' <<<"$out" || true
echo "lintian: no errors or warnings"

home=$(mktemp -d)
removed=0
portal_pid=""
cleanup() {
  [ -z "$portal_pid" ] || kill "$portal_pid" 2>/dev/null || true
  [ "$removed" = 1 ] || $sudo env DEBIAN_FRONTEND=noninteractive \
    apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$home"
}
trap cleanup EXIT

$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" >/dev/null
mapfile -t owned < <(dpkg -L "${packages[@]}")

[ "$(command -v tolvane-cli)" = /usr/bin/tolvane-cli ] || fail "tolvane-cli is not on PATH"
[ "$(tolvane-cli version)" = "tolvane-cli $version" ] || fail "version: $(tolvane-cli version)"
man -w tolvane-cli | grep -qx '/usr/share/man/man1/tolvane-cli.1.*' || fail "no manual page"
man -w tolvane-cli-sites-list >/dev/null || fail "no manual page for sites list"
man -w tolvane-portal | grep -qx '/usr/share/man/man1/tolvane-portal.1.gz' ||
  fail "no manual page for tolvane-portal"
# The portal's page is written by hand: it must name every option its --help lists.
page=$(LC_ALL=C MANWIDTH=200 man tolvane-portal 2>/dev/null)
for option in $(tolvane-portal --help | grep -o '^  --[a-z-]*'); do
  grep -q -- "$option" <<<"$page" || fail "man tolvane-portal does not name $option"
done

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

# The installed CLI against the installed portal, set up from the lines the portal prints.
[ "$(command -v tolvane-portal)" = /usr/bin/tolvane-portal ] || fail "tolvane-portal is not on PATH"
exports="$home/portal.env"
tolvane-portal --port 0 --quiet >"$exports" &
portal_pid=$!
for _ in $(seq 100); do
  grep -q '^# stop it' "$exports" && break
  sleep 0.1
done
grep -q '^# stop it' "$exports" || fail "tolvane-portal printed no address"
sites=$(env -i HOME="$home" PATH=/usr/bin:/bin bash -c '
  source "$1" && tolvane-cli sites list --format table --columns id,name' _ "$exports") ||
  fail "sites list against the installed portal failed: $sites"
[ "$(wc -l <<<"$sites")" -ge 2 ] && grep -q '^site-1 ' <<<"$sites" ||
  fail "sites list against the installed portal gave: $sites"
kill "$portal_pid"
wait "$portal_pid" || true
portal_pid=""

$sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null
removed=1
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "installed"; then
    fail "$p still installed after purge"
  fi
done
for path in "${owned[@]}"; do
  # Folders shared with other packages stay; anything of this package's own must go.
  if [ -e "$path" ] && ! [ -d "$path" ]; then fail "left behind: $path"; fi
done
for folder in /usr/share/doc/tolvane-cli /usr/share/doc/tolvane-portal; do
  [ ! -e "$folder" ] || fail "left behind: $folder"
done
echo "packages install, work together and remove cleanly"
