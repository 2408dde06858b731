// How a request changes when the server redirects it.
#pragma once

#include <string_view>

#include "platform/base/result.h"
#include "platform/http/http.h"
#include "platform/url/url.h"

namespace tolvane::http::detail {

inline bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, host and port (the default port when none is written) are all equal.
bool sameOrigin(const url::Url& a, const url::Url& b);

// The request to send after `current` was answered with redirect `status` and
// `location`. 301, 302 and 303 turn every method but GET and HEAD into a GET without a
// body; 307 and 308 keep method and body. Credentials (Authorization, cookies) are
// dropped when the target has another origin, and stay dropped for later hops.
Result<Request> redirectedRequest(const Request& current, int status, std::string_view location);

}  // namespace tolvane::http::detail
