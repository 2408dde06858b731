// The key of this build's download in the release manifest: operating system and
// processor, lower case, joined by "/" (the names the User-Agent carries too).
#pragma once

#include <string>

#include "platform/http/client_headers.h"

namespace tolvane::shell {

inline std::string platformKey() {
  return std::string(http::kPlatformOS) + "/" + std::string(http::kPlatformArch);
}

}  // namespace tolvane::shell
