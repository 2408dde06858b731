/*
 * Builds the program's name from compile-time constants and adds it, with the encodings on offer,
 * to a request's headers without replacing what is there.
 */
#include "platform/http/client_headers.h"

namespace tolvane::http {

std::string userAgent() {
  return "tolvane-cli/" TOLVANE_VERSION " (" + std::string(kPlatformOS) + "/" +
         std::string(kPlatformArch) + ")";
}

void addClientHeaders(Headers& headers) {
  if (!headers.has("Accept-Encoding") && !acceptedEncodings().empty()) {
    headers.set("Accept-Encoding", std::string(acceptedEncodings()));
  }
  if (!headers.has("User-Agent")) headers.set("User-Agent", userAgent());
}

}  // namespace tolvane::http
