// The release manifest the release server publishes at /cli/releases/latest.json.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::shell {

inline constexpr std::size_t kMaxVersionBytes = 128;

struct LatestRelease {
  std::string version;
  // Download URL per platform key ("linux/amd64"); absent when the manifest has none.
  std::optional<std::map<std::string, std::string>> assets;
  // Hex SHA-256 of each download, keyed like `assets`; older manifests have none.
  std::optional<std::map<std::string, std::string>> checksums;
};

// Reads the first JSON value of `body`; text after it is ignored, as a stream reader would.
// Member names match without regard to case (the last match wins), unknown members are
// ignored, and null leaves a member empty. `version` must be text of at most kMaxVersionBytes
// without control characters or line breaks; `assets` and `checksums` objects of texts.
Result<LatestRelease> parseManifest(std::string_view body);

// The manifest text a release publishes: indented JSON with `version`, and `assets` and
// `checksums` where set. parseManifest reads it back as the same release.
std::string writeManifest(const LatestRelease& release);

// One download of a release, as the release-time program is given it.
struct ReleaseAsset {
  std::string key;       // the platform key, "linux/amd64"
  std::string fileName;  // as published under the base URL
  std::string sha256Hex;
};

// The release to publish: each asset at `baseUrl` + "/" + its file name escaped as a path
// segment, with its checksum. Refuses a base URL that is not https (plain http only on a
// loopback host, for tests), or has user-info, a query or a fragment, and a key given twice.
Result<LatestRelease> releaseOf(std::string version, std::string_view baseUrl,
                                const std::vector<ReleaseAsset>& assets);

}  // namespace tolvane::shell
