#!/usr/bin/env bash
# The update, end to end, from a real release folder. Builds one with scripts/release.sh, in a
# temporary folder (dist/ stays as it is), for a local HTTPS release server
# (tests/release/https_server.py, with a certificate authority made for this run), builds
# older programs (version 0.1.0) that update from that server, and runs their `update`: the
# Linux program's, then the Windows program's under wine, in a private wine prefix whose root
# store trusts the test authority.
#   scripts/release-test.sh [--linux-only]
set -euo pipefail
cd "$(dirname "$0")/.."
windows=1
[ "${1:-}" = "--linux-only" ] && windows=0
old_version=0.1.0

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "release test: $*" >&2
  exit 1
}
# expect TEXT COMMAND...: COMMAND succeeds and prints exactly TEXT.
expect() {
  local want=$1 got
  shift
  got=$("$@") || fail "$* failed: $got"
  [ "$got" = "$want" ] || fail "$*: printed
$got
instead of
$want"
}
same_file() {
  cmp -s "$1" "$2" || fail "$1 is not $2 byte for byte"
}

# The server's certificate, for localhost, from an authority made for this run.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -keyout "$work/ca.key" -out "$work/ca.pem" -subj "/CN=Release Test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
  2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/server.key" \
  -out "$work/server.csr" -subj /CN=localhost 2>/dev/null
printf '%s\n' basicConstraints=critical,CA:FALSE keyUsage=critical,digitalSignature \
  extendedKeyUsage=serverAuth subjectAltName=DNS:localhost,IP:127.0.0.1 >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -CAcreateserial -days 2 -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null

# Up before the release is built: the release and the older programs name its port. Every
# download takes a second, long enough to see the update's lock.
mkdir "$work/dist"
python3 tests/release/https_server.py "$work/dist" "$work/server.pem" "$work/server.key" \
  "$work/port" --slow 1 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
[ -s "$work/port" ] || fail "the release server did not start: $(cat "$work/server.log")"
base_url=https://localhost:$(cat "$work/port")

echo "== release for $base_url"
scripts/release.sh "$base_url" "$work/dist" >"$work/release.log" 2>&1 ||
  fail "release: $(cat "$work/release.log")"
version=$(sed -n 's/^project(tolvane-cli VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
updated="Updating $old_version → $version...
Updated to $version — restart to use the new version."

# update_in_place OLD RELEASE: `update` of OLD, copied to $program, installs RELEASE there
# byte for byte; the new program tells its version and then finds itself up to date. Runs
# the program as "${run[@]}" PROGRAM ARGS...
update_in_place() {
  cp "$1" "$program"
  expect "tolvane-cli $old_version" "${run[@]}" "$program" version
  expect "$updated" "${run[@]}" "$program" update
  same_file "$program" "$2"
  expect "tolvane-cli $version" "${run[@]}" "$program" version
  expect "Already up to date: $version" "${run[@]}" "$program" update
}
# lost_output OLD RELEASE: output that cannot be written fails the command, and an update
# whose output is lost still leaves a whole program: the release.
lost_output() {
  local err
  for to in /dev/full closed; do
    for args in version update; do
      [ "$args" = update ] && cp "$1" "$program"
      if [ $to = closed ]; then
        err=$("${run[@]}" "$program" $args 2>&1 >&-) && fail "$args with output closed succeeded"
      else
        err=$("${run[@]}" "$program" $args 2>&1 >$to) && fail "$args with output to $to succeeded"
      fi
      [[ $err == "Error: write output: "* ]] || fail "$args with output $to: $err"
    done
    same_file "$program" "$2"
  done
}

echo "== Linux: $old_version updates to $version"
cmake -S . -B build-e2e-old -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF \
  -DTOLVANE_PORTAL=OFF -DTOLVANE_VERSION_OVERRIDE=$old_version \
  -DTOLVANE_UPDATE_BASE_URL="$base_url" >/dev/null
cmake --build build-e2e-old -j2 --target tolvane-cli >/dev/null
mkdir "$work/linux"
program=$work/linux/tolvane-cli
run=(env -u https_proxy -u HTTPS_PROXY -u all_proxy -u ALL_PROXY SSL_CERT_FILE="$work/ca.pem")
release=$work/dist/tolvane-cli-$version-linux-$(dpkg --print-architecture)
update_in_place build-e2e-old/tolvane-cli "$release"
[ -z "$(find "$work/linux" -mindepth 1 ! -name tolvane-cli)" ] ||
  fail "left in the program's folder: $(ls -A "$work/linux")"
lost_output build-e2e-old/tolvane-cli "$release"
echo "Linux: passed"
[ "$windows" = 1 ] || exit 0

echo "== Windows under wine: $old_version updates to $version"
scripts/build-windows.sh --dir build-e2e-old-win -DTOLVANE_VERSION_OVERRIDE=$old_version \
  -DTOLVANE_UPDATE_BASE_URL="$base_url" >"$work/build.log" 2>&1 || fail "$(cat "$work/build.log")"
old=build-e2e-old-win/tolvane-cli.exe
release=$work/dist/tolvane-cli-$version-windows-amd64.exe
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
"$wine" wineboot -i >/dev/null 2>&1
# Fails when the server is up already, which serves as well.
wineserver -p || true
# Started here, wine's background services hold no pipe a check reads to the end.
"$wine" wineboot </dev/null >/dev/null 2>&1
mkdir "$work/windows"
program=$work/windows/tolvane-cli.exe
run=("$wine")

# WinHTTP trusts the Windows root store alone: the program refuses the server until the
# test authority is in the prefix's store.
cp "$old" "$program"
if err=$("$wine" "$program" update 2>&1); then fail "update trusted an unknown authority"; fi
[[ $err == *"failed to check for updates: "* ]] || fail "untrusted server: $err"
same_file "$program" "$old"
# A root store entry: the certificate as a serialized property (32, the certificate itself).
le32() {
  printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}
der=$(openssl x509 -in "$work/ca.pem" -outform DER | od -An -tx1 -v | tr -d ' \n')
thumbprint=$(openssl x509 -in "$work/ca.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
"$wine" reg add "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumbprint" \
  /v Blob /t REG_BINARY /d "$(le32 32)$(le32 1)$(le32 $((${#der} / 2)))$der" /f >/dev/null

# The update holds the folder's lock while it downloads (the server answers after a second).
"$wine" "$program" update >"$work/update.out" 2>&1 &
update_pid=$!
locked=0
for _ in $(seq 200); do
  [ -e "$work/windows/.update.lock" ] && locked=1 && break
  kill -0 $update_pid 2>/dev/null || break
  sleep 0.05
done
wait $update_pid || fail "update failed: $(cat "$work/update.out")"
[ $locked = 1 ] || fail "no lock file was seen during the update"
[ "$(cat "$work/update.out")" = "$updated" ] || fail "update printed $(cat "$work/update.out")"
[ ! -e "$work/windows/.update.lock" ] || fail "the lock file outlived the update"
same_file "$program" "$release"
# The running program could not be deleted: it is left hidden beside the new one.
same_file "$work/windows/.tolvane-cli.exe.old" "$old"
attributes=$("$wine" attrib "Z:$work/windows/.tolvane-cli.exe.old")
[[ ${attributes%%Z:*} == *H* ]] || fail ".tolvane-cli.exe.old is not hidden: $attributes"
expect "tolvane-cli $version" "$wine" "$program" version
expect "Already up to date: $version" "$wine" "$program" update

# The next update removes what earlier ones left: the stale .old and an unfinished .new.
echo stale >"$work/windows/.tolvane-cli.exe.old"
echo stale >"$work/windows/.tolvane-cli.exe.new.1234"
update_in_place "$old" "$release"
[ ! -e "$work/windows/.tolvane-cli.exe.new.1234" ] || fail "the unfinished .new was left"
same_file "$work/windows/.tolvane-cli.exe.old" "$old"

lost_output "$old" "$release"
echo "Windows: passed"
