#!/usr/bin/env bash
# The update, end to end, from a real release folder. Builds one with scripts/release.sh, in a
# temporary folder (dist/ stays as it is), for a local HTTPS release server
# (tests/release/https_server.py, with a certificate authority made for this run), builds
# older programs (version 0.1.0) that update from that server, and runs their `update`: the
# Linux program's, then the Windows program's under wine, in a private wine prefix whose root
# store trusts the test authority; then, in the same prefix, the Windows install files: the MSI
# installed, upgraded and removed with msiexec, the zip's program updating itself, and the
# winget and Scoop manifests read back against their rules.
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

echo "== Windows installers under wine: the MSI, the zip and the manifests"
(cd "$work/dist" && sha256sum --quiet --strict -c SHA256SUMS) || fail "SHA256SUMS does not match"
msi=$work/dist/tolvane-cli-$version-windows-amd64.msi
product_code() { msiinfo export "$1" Property | tr -d '\r' | awk '$1 == "ProductCode" {print $2}'; }
faults=$(python3 tests/release/check_windows_manifests.py "$work/dist" "$version" "$base_url" \
  "$(product_code "$msi")") || fail "the manifests break their rules:
$faults"

# An installer of the older program, as the release would have made it, to upgrade from.
mkdir "$work/old-msi"
build-e2e-old/tolvane-cli completion powershell >"$work/old.ps1"
SOURCE_DATE_EPOCH=$(date +%s) scripts/windows-release.sh $old_version "$base_url" \
  "$work/old-msi" "$old" "$work/old.ps1" >"$work/old-msi.log" 2>&1 || fail "$(cat "$work/old-msi.log")"
old_msi=$work/old-msi/tolvane-cli-$old_version-windows-amd64.msi

folder='C:\Program Files\tolvane-cli'
installed=$WINEPREFIX/drive_c/Program\ Files/tolvane-cli
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
# reg_value KEY NAME: the value's text, or nothing when the key or value is missing.
reg_value() {
  "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# The machine PATH's entries, one a line (empty ones left out).
path_entries() { reg_value "$environment" PATH | tr ';' '\n' | sed '/^$/d'; }
# Our entries in "Apps & features": "<product code> <version>" for each.
our_entries() {
  "$wine" reg query "$uninstall" 2>/dev/null | tr -d '\r' | sed -n 's/.*\\\({[^}]*}\)$/\1/p' |
    while read -r code; do
      [ "$(reg_value "$uninstall\\$code" DisplayName)" = tolvane-cli ] || continue
      [ "$(reg_value "$uninstall\\$code" Publisher)" = Tolvane ] || fail "$code: no publisher"
      echo "$code $(reg_value "$uninstall\\$code" DisplayVersion)"
    done
}
msiexec() {
  "$wine" msiexec "$@" /qn || fail "msiexec $* failed"
}
# installed_is MSI VERSION PROGRAM: MSI's install is the one entry, of VERSION, its program is
# PROGRAM and its folder is on the machine PATH once.
installed_is() {
  same_file "$installed/tolvane-cli.exe" "$3"
  [ "$(our_entries)" = "$(product_code "$1") $2" ] || fail "$1: the entries are $(our_entries)"
  [ "$(path_entries | grep -cxF "$folder\\")" = 1 ] || fail "PATH: $(reg_value "$environment" PATH)"
}
path_before=$(path_entries)

msiexec /i "Z:$old_msi"
installed_is "$old_msi" $old_version "$old"
# A new console takes the machine PATH: the program runs by name.
expect "tolvane-cli $old_version" "$wine" cmd /c "tolvane-cli version"

# update leaves the installer's program as it is, and names what updates it.
before=$(ls -A "$installed")
if err=$("$wine" "$folder\\tolvane-cli.exe" update 2>&1); then fail "update of the MSI's program ran"; fi
refusal="$folder\\tolvane-cli.exe belongs to the tolvane-cli installer; update it with a newer installer or winget
Run: winget upgrade --id Tolvane.tolvane-cli"
[ "${err##*$'\n\n'}" = "$refusal" ] || fail "update of the MSI's program printed
$err"
same_file "$installed/tolvane-cli.exe" "$old"
[ "$(ls -A "$installed")" = "$before" ] || fail "update left: $(ls -A "$installed")"

# The release's MSI replaces the older one: one entry, the new version, the new program.
msiexec /i "Z:$msi"
installed_is "$msi" "$version" "$release"
# Wine's msi takes the old entry out but leaves its ';', and wine's cmd stops searching PATH
# at an empty entry: the new console gets the machine PATH without the empty one.
expect "tolvane-cli $version" "$wine" cmd /c "set PATH=$(path_entries | paste -sd';')&& tolvane-cli version"

# Removed, it leaves no file, PATH entry or registry key.
msiexec /x "Z:$msi"
[ ! -e "$installed" ] || fail "left after the uninstall: $(ls -A "$installed")"
[ -z "$(our_entries)" ] || fail "entries after the uninstall: $(our_entries)"
[ "$(path_entries)" = "$path_before" ] || fail "PATH after the uninstall: $(reg_value "$environment" PATH)"
if "$wine" reg query 'HKLM\Software\Tolvane' >/dev/null 2>&1; then
  fail "HKLM\\Software\\Tolvane is left after the uninstall"
fi

# The zip holds the release's files; its program is the user's own and updates itself.
mkdir "$work/zip"
unzip -q "$work/dist/tolvane-cli-$version-windows-amd64.zip" -d "$work/zip"
same_file "$work/zip/tolvane-cli.exe" "$release"
same_file "$work/zip/README.md" README.md
same_file "$work/zip/copyright" packaging/copyright
"$wine" "$work/zip/tolvane-cli.exe" completion powershell >"$work/windows.ps1"
same_file "$work/zip/tolvane-cli.ps1" "$work/windows.ps1"
program=$work/zip/tolvane-cli.exe
update_in_place "$old" "$release"
echo "Windows installers: passed"
