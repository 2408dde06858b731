// The self-update: read the release manifest, and when it names another version, download
// this platform's file and swap it in place of the running program.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/base/result.h"
#include "platform/http/body_limit.h"
#include "platform/http/http.h"
#include "shell/update/replace_program.h"

namespace tolvane::shell {

struct UpdateSettings {
  std::string baseUrl;   // release server, https, no trailing "/"
  std::string version;   // of the running program
  std::string platform;  // key into the manifest's assets, e.g. "linux/amd64"
};

// The release server's limits. There is no limit for the whole download, which may be slow
// but must finish; a server that cannot be reached or stops sending ends the update.
struct ReleaseLimits {
  std::chrono::milliseconds connect = std::chrono::seconds(30);
  std::chrono::milliseconds idle = std::chrono::seconds(60);
  std::uint64_t maxBytes = http::kDefaultMaxBodyBytes;  // for the manifest and the download
};

// The HTTP client for the release server: https only, with `limits`.
std::unique_ptr<http::Doer> newReleaseDoer(const ReleaseLimits& limits = {});

struct UpdateServices {
  http::Doer& doer;
  FileOps files;
  std::function<Result<std::string>()> programPath;  // absolute, normalised
  std::ostream& out;
};

Status runUpdate(const UpdateSettings& settings, UpdateServices& services);

}  // namespace tolvane::shell
