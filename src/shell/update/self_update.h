// The self-update: read the release manifest, and when it names another version, download
// this platform's file and swap it in place of the running program.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/base/result.h"
#include "platform/http/http.h"
#include "shell/update/replace_program.h"

namespace tolvane::shell {

struct UpdateSettings {
  std::string baseUrl;   // release server, https, no trailing "/"
  std::string version;   // of the running program
  std::string platform;  // key into the manifest's assets, e.g. "linux/amd64"
};

struct UpdateServices {
  http::Doer& doer;
  FileOps files;
  std::function<Result<std::string>()> programPath;  // absolute, normalised
  std::ostream& out;
};

Status runUpdate(const UpdateSettings& settings, UpdateServices& services);

}  // namespace tolvane::shell
