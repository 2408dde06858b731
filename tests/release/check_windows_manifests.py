#!/usr/bin/env python3
"""Checks a release folder's winget manifest set and Scoop manifest against the rules their
publishers set (winget's 1.6.0 schemas, Scoop's app manifest schema), as far as a release can
break them: the required fields, their formats and lengths, and that each names a file of the
release, under its base URL, with that file's SHA-256.

    check_windows_manifests.py FOLDER VERSION BASE_URL PRODUCT_CODE

PRODUCT_CODE is the MSI's own (its Property table), which winget matches installs with.
Prints each fault and exits 1, or exits 0 quietly."""

import hashlib
import json
import re
import sys
import zipfile
from pathlib import Path

import yaml

folder, version, base_url, product_code = Path(sys.argv[1]), *sys.argv[2:5]
faults = []


def fault(where, text):
    faults.append(f"{where}: {text}")


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


# The winget schemas' patterns and lengths for the fields a release writes.
SEGMENT = r'[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}'
WINGET_FORMATS = {
    "PackageIdentifier": (rf"^{SEGMENT}(\.{SEGMENT}){{1,7}}$", 1, 128),
    "PackageVersion": (r'^[^\\/:\*\?"<>\|\x01-\x1f]+$', 1, 128),
    "DefaultLocale": (r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$", 1, 20),
    "PackageLocale": (r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$", 1, 20),
    "ManifestVersion": (r"^(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])(\.(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])){2}$", 1, 20),
    "Publisher": (r"", 2, 256),
    "PackageName": (r"", 2, 256),
    "License": (r"", 3, 512),
    "ShortDescription": (r"", 3, 256),
    "Moniker": (r"^\S+$", 1, 40),
    "InstallerUrl": (r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$", 1, 2048),
    "InstallerSha256": (r"^[A-Fa-f0-9]{64}$", 64, 64),
    "ProductCode": (r"", 1, 255),
    "RelativeFilePath": (r"", 1, 512),
    "PortableCommandAlias": (r"", 1, 40),
}
WINGET_REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PackageName", "License", "ShortDescription", "ManifestType", "ManifestVersion"],
}
ARCHITECTURES = {"x86", "x64", "arm", "arm64", "neutral"}
INSTALLER_TYPES = {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa", "portable"}
NESTED_TYPES = {"msix", "msi", "appx", "exe", "inno", "nullsoft", "wix", "burn", "portable"}
SCOPES = {"user", "machine"}


def check_format(where, record, key):
    if key not in record:
        return
    value = record[key]
    pattern, least, most = WINGET_FORMATS[key]
    if not isinstance(value, str):
        fault(where, f"{key} is not text: {value!r}")
    elif not least <= len(value) <= most:
        fault(where, f"{key} has {len(value)} characters, not {least} to {most}")
    elif pattern and not re.match(pattern, value):
        fault(where, f"{key} {value!r} does not match {pattern}")


def check_release_file(where, url, digest):
    """The URL is the base URL's, the file it names is in the folder, the digest is its own."""
    if not url.startswith(base_url + "/"):
        fault(where, f"{url} is not under {base_url}/")
        return None
    path = folder / url[len(base_url) + 1:]
    if not path.is_file():
        fault(where, f"{url} names no file of the release")
        return None
    if digest.lower() != sha256(path):
        fault(where, f"SHA-256 {digest} is not that of {path.name}")
    return path


def check_nested(where, installer, archive):
    nested = installer.get("NestedInstallerFiles") or []
    if installer.get("NestedInstallerType") not in NESTED_TYPES or not nested:
        fault(where, "a zip installer needs NestedInstallerType and NestedInstallerFiles")
    names = set(zipfile.ZipFile(archive).namelist()) if archive else set()
    for entry in nested:
        for key in ("RelativeFilePath", "PortableCommandAlias"):
            check_format(where, entry, key)
        if archive and entry.get("RelativeFilePath") not in names:
            fault(where, f"{entry.get('RelativeFilePath')} is not in {archive.name}")


def check_winget():
    manifests = sorted((folder / "winget").glob("*.yaml"))
    by_type = {}
    for path in manifests:
        text = path.read_text(encoding="utf-8")
        record = yaml.safe_load(text)
        kind = record.get("ManifestType")
        if kind not in WINGET_REQUIRED:
            fault(path.name, f"ManifestType {kind!r} is not one of {sorted(WINGET_REQUIRED)}")
            continue
        by_type[kind] = record
        header = f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}."
        if not text.startswith(header + f"{record.get('ManifestVersion')}.schema.json\n"):
            fault(path.name, "the first line names no schema of its type and version")
        for key in WINGET_REQUIRED[kind]:
            if key not in record:
                fault(path.name, f"{key} is required")
        for key in WINGET_FORMATS:
            check_format(path.name, record, key)
        found = tuple(int(n) for n in str(record.get("ManifestVersion", "0.0.0")).split("."))
        if found < (1, 6, 0):
            fault(path.name, f"ManifestVersion {record.get('ManifestVersion')} is before 1.6.0")
        if record.get("PackageVersion") != version:
            fault(path.name, f"PackageVersion {record.get('PackageVersion')} is not {version}")
        # winget reads a set by its file names: <identifier>[.installer|.locale.<locale>].yaml
        identifier = record.get("PackageIdentifier")
        want = {"version": f"{identifier}.yaml", "installer": f"{identifier}.installer.yaml",
                "defaultLocale": f"{identifier}.locale.{record.get('PackageLocale')}.yaml"}[kind]
        if path.name != want:
            fault(path.name, f"a {kind} manifest of {identifier} is named {want}")
    if set(by_type) != set(WINGET_REQUIRED):
        fault("winget", f"the set has {sorted(by_type)}, not {sorted(WINGET_REQUIRED)}")
        return
    if len({r["PackageIdentifier"] for r in by_type.values()}) != 1:
        fault("winget", "the manifests name different packages")
    if by_type["version"]["DefaultLocale"] != by_type["defaultLocale"]["PackageLocale"]:
        fault("winget", "DefaultLocale is not the locale manifest's PackageLocale")
    kinds = set()
    for i, installer in enumerate(by_type["installer"]["Installers"]):
        where = f"installer {i + 1}"
        for key in ("Architecture", "InstallerUrl", "InstallerSha256"):
            if key not in installer:
                fault(where, f"{key} is required")
        for key in ("InstallerUrl", "InstallerSha256", "ProductCode"):
            check_format(where, installer, key)
        kind = installer.get("InstallerType")
        kinds.add(kind)
        if installer.get("Architecture") not in ARCHITECTURES:
            fault(where, f"Architecture {installer.get('Architecture')!r}")
        if kind not in INSTALLER_TYPES:
            fault(where, f"InstallerType {kind!r}")
        if "Scope" in installer and installer["Scope"] not in SCOPES:
            fault(where, f"Scope {installer['Scope']!r}")
        path = check_release_file(where, installer.get("InstallerUrl", ""),
                                  installer.get("InstallerSha256", ""))
        if kind == "wix" and installer.get("ProductCode") != product_code:
            fault(where, f"ProductCode {installer.get('ProductCode')} is not the MSI's {product_code}")
        if kind == "zip":
            check_nested(where, installer, path)
    if kinds != {"wix", "zip"}:
        fault("winget", f"installer types {sorted(map(str, kinds))}, not wix and zip")


# Scoop's app manifest schema: these are required, and no other top-level key is allowed
# (the subset of its properties a release could write).
SCOOP_REQUIRED = ["version", "description", "homepage", "license"]
SCOOP_KNOWN = set(SCOOP_REQUIRED) | {"url", "hash", "bin", "architecture", "extract_dir",
                                     "notes", "checkver", "autoupdate", "depends", "suggest"}


def check_scoop():
    path = folder / "scoop" / "tolvane-cli.json"
    record = json.loads(path.read_text(encoding="utf-8"))
    for key in SCOOP_REQUIRED + ["url", "hash", "bin"]:
        if not isinstance(record.get(key), str) or not record[key]:
            fault(path.name, f"{key} is required (text)")
    for key in sorted(set(record) - SCOOP_KNOWN):
        fault(path.name, f"{key} is no property of a Scoop manifest")
    if record.get("version") != version:
        fault(path.name, f"version {record.get('version')} is not {version}")
    if not re.match(r"^(sha256:)?[a-fA-F0-9]{64}$", str(record.get("hash"))):
        fault(path.name, f"hash {record.get('hash')!r} is no SHA-256")
    archive = check_release_file(path.name, str(record.get("url")),
                                 str(record.get("hash")).removeprefix("sha256:"))
    if archive and record.get("bin") not in zipfile.ZipFile(archive).namelist():
        fault(path.name, f"bin {record.get('bin')} is not in {archive.name}")


check_winget()
check_scoop()
for line in faults:
    print(line)
sys.exit(1 if faults else 0)
