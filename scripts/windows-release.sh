#!/usr/bin/env bash
# The Windows install files of one release, made by scripts/release.sh into FOLDER:
#   tolvane-cli-<version>-windows-amd64.zip   the program, README.md, copyright and the
#                                             PowerShell completion script (tolvane-cli.ps1)
#   tolvane-cli-<version>-windows-amd64.msi   the same, installed per machine into
#                                             Program Files\tolvane-cli, on the system PATH
#   winget/Tolvane.tolvane-cli*.yaml          the winget manifest set (MSI, and the zip)
#   scoop/tolvane-cli.json                    the Scoop manifest (the zip)
# Every file is a function of its inputs and SOURCE_DATE_EPOCH.
#   scripts/windows-release.sh VERSION BASE_URL FOLDER PROGRAM.exe COMPLETION.ps1
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 5 ] || {
  echo "usage: scripts/windows-release.sh VERSION BASE_URL FOLDER PROGRAM.exe COMPLETION.ps1" >&2
  exit 2
}
version=$1 base_url=$2 dist=$(realpath "$3") program=$4 completion=$5
: "${SOURCE_DATE_EPOCH:?}"
for tool in zip wixl msibuild faketime; do
  command -v $tool >/dev/null ||
    { echo "release: no $tool: scripts/setup.sh --test installs it" >&2 && exit 1; }
done
name=tolvane-cli-$version-windows-amd64
# The one identity of the product across its versions: every MSI carries it, so a newer one
# removes the older (MajorUpgrade). Never change it.
upgrade_code=5F0C6A52-8E3D-4B7A-9C41-2D7E0B9A6F13

# uuid5 NAMESPACE NAME: the name-based (SHA-1) UUID of RFC 4122, so the codes follow the
# version and the files without being stored anywhere.
uuid5() {
  local h
  h=$({
    printf "$(printf '%s' "${1//-/}" | sed 's/../\\x&/g')"
    printf '%s' "$2"
  } | sha1sum | cut -c1-32)
  printf '%s-%s-5%s-%x%s-%s\n' "${h:0:8}" "${h:8:4}" "${h:13:3}" \
    $((0x${h:16:1} & 3 | 8)) "${h:17:3}" "${h:20:12}" | tr a-f A-F
}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$program" "$stage/tolvane-cli.exe"
cp README.md "$stage/README.md"
cp packaging/copyright "$stage/copyright"
cp "$completion" "$stage/tolvane-cli.ps1"
members=(tolvane-cli.exe README.md copyright tolvane-cli.ps1)
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*

# zip keeps local times: in UTC, the members' times are SOURCE_DATE_EPOCH; -X leaves out the
# Unix owners and times, the order is the one named.
rm -f "$dist/$name.zip"
(cd "$stage" && TZ=UTC zip -q -X -D "$dist/$name.zip" "${members[@]}")

# wixl stamps the package with the clock (creation and save times) and a random package code:
# the clock is stopped at SOURCE_DATE_EPOCH and the package code is set from the files.
product_code=$(uuid5 "$upgrade_code" "product $version")
package_code=$(uuid5 "$upgrade_code" "package $version $(cd "$stage" && sha256sum "${members[@]}")")
clock=$(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%F %T')
msi=$dist/$name.msi
wxs=$PWD/packaging/windows/tolvane-cli.wxs
(cd "$stage" && TZ=UTC faketime -f "$clock" wixl -a x64 -D Version="$version" \
  -D ProductCode="$product_code" -D UpgradeCode="$upgrade_code" -o "$msi" "$wxs")
# wixl has no Environment element: the system PATH entry is added as its table and actions.
# "=-*": set on install, removed on uninstall, the machine's; "[~];" puts it last.
TZ=UTC faketime -f "$clock" msibuild "$msi" \
  -q "CREATE TABLE \`Environment\` (\`Environment\` CHAR(72) NOT NULL, \`Name\` CHAR(255) NOT NULL, \`Value\` CHAR(255), \`Component_\` CHAR(72) NOT NULL PRIMARY KEY \`Environment\`)" \
  -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('MachinePath', '=-*PATH', '[~];[INSTALLDIR]', 'MachinePath')" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)" \
  -s "tolvane-cli $version" Tolvane "x64;1033" "{$package_code}"

sha() { sha256sum "$1" | cut -c1-64; }
msi_sha=$(sha "$dist/$name.msi")
zip_sha=$(sha "$dist/$name.zip")
description="Command-line interface for the Tolvane portal API."

mkdir -p "$dist/winget" "$dist/scoop"
id=Tolvane.tolvane-cli
winget_head() {
  echo "# yaml-language-server: \$schema=https://aka.ms/winget-manifest.$1.1.6.0.schema.json"
  echo "PackageIdentifier: $id"
  echo "PackageVersion: $version"
}
{
  winget_head version
  echo "DefaultLocale: en-US"
  echo "ManifestType: version"
  echo "ManifestVersion: 1.6.0"
} >"$dist/winget/$id.yaml"
{
  winget_head installer
  cat <<YAML
Installers:
- Architecture: x64
  InstallerType: wix
  Scope: machine
  InstallerUrl: $base_url/$name.msi
  InstallerSha256: ${msi_sha^^}
  ProductCode: '{$product_code}'
  UpgradeBehavior: install
- Architecture: x64
  InstallerType: zip
  Scope: user
  NestedInstallerType: portable
  NestedInstallerFiles:
  - RelativeFilePath: tolvane-cli.exe
    PortableCommandAlias: tolvane-cli
  InstallerUrl: $base_url/$name.zip
  InstallerSha256: ${zip_sha^^}
ManifestType: installer
ManifestVersion: 1.6.0
YAML
} >"$dist/winget/$id.installer.yaml"
{
  winget_head defaultLocale
  cat <<YAML
PackageLocale: en-US
Publisher: Tolvane
PackageName: tolvane-cli
License: Proprietary
ShortDescription: $description
Moniker: tolvane-cli
ManifestType: defaultLocale
ManifestVersion: 1.6.0
YAML
} >"$dist/winget/$id.locale.en-US.yaml"

cat >"$dist/scoop/tolvane-cli.json" <<JSON
{
  "version": "$version",
  "description": "$description",
  "homepage": "$base_url",
  "license": "Proprietary",
  "url": "$base_url/$name.zip",
  "hash": "$zip_sha",
  "bin": "tolvane-cli.exe"
}
JSON
