// Release-time program: writes the manifest `update` reads for the files of one release.
//   tolvane-release-manifest VERSION BASE_URL KEY=FILE...
// Each KEY (a platform key, "linux/amd64", each given once) gets the URL BASE_URL/<file name,
// escaped> and the file's SHA-256; BASE_URL must be https (see releaseOf). The text is read back
// with the parser `update` uses before it is printed, so a manifest that update would read
// differently is never published.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/digest/sha256.h"
#include "platform/files/files.h"
#include "shell/update/manifest.h"

namespace {

using tolvane::shell::LatestRelease;

int fail(const std::string& message) {
  std::cerr << "tolvane-release-manifest: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: tolvane-release-manifest VERSION BASE_URL KEY=FILE...\n";
    return 2;
  }
  std::vector<tolvane::shell::ReleaseAsset> assets;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return fail("not KEY=FILE: " + arg);
    const std::string path = arg.substr(eq + 1);
    auto bytes = tolvane::files::readFile(path, UINTMAX_MAX);
    if (!bytes) return fail(bytes.error().msg);
    assets.push_back({arg.substr(0, eq), std::filesystem::path(path).filename().string(),
                      tolvane::digest::sha256Hex(*bytes)});
  }
  auto made = tolvane::shell::releaseOf(argv[1], argv[2], assets);
  if (!made) return fail(made.error().msg);
  const LatestRelease& release = *made;

  const std::string text = tolvane::shell::writeManifest(release);
  const auto back = tolvane::shell::parseManifest(text);
  if (!back) return fail("the written manifest does not read back: " + back.error().msg);
  if (back->version != release.version || back->assets != release.assets ||
      back->checksums != release.checksums) {
    return fail("the written manifest reads back as another release");
  }
  std::cout << text;
  return std::cout.flush() ? 0 : fail("cannot write the manifest");
}
