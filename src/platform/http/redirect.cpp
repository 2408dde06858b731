#include "platform/http/redirect.h"

namespace tolvane::http::detail {

namespace {

std::string effectivePort(const url::Url& u) {
  std::string port = u.port();
  if (!port.empty()) return port;
  if (u.scheme == "https") return "443";
  if (u.scheme == "http") return "80";
  return "";
}

}  // namespace

bool sameOrigin(const url::Url& a, const url::Url& b) {
  return a.scheme == b.scheme && a.hostname() == b.hostname() &&
         effectivePort(a) == effectivePort(b);
}

Result<Request> redirectedRequest(const Request& current, int status, std::string_view location) {
  Result<url::Url> from = url::parse(current.url);
  if (!from) return from.error();
  Result<url::Url> ref = url::parse(location);
  if (!ref) {
    return Error::plain("failed to parse Location header: " + ref.error().msg);
  }
  url::Url to = url::resolveReference(from.value(), ref.value());
  to.fragment.reset();  // never sent

  Request next = current;
  next.url = to.toString();
  bool keepsBody = status == 307 || status == 308;
  if (!keepsBody && current.method != "GET" && current.method != "HEAD") {
    next.method = "GET";
  }
  if (!keepsBody) {
    next.body.reset();
    next.headers.remove("Content-Type");
    next.headers.remove("Content-Length");
  }
  if (!sameOrigin(from.value(), to)) {
    for (std::string_view name : {"Authorization", "WWW-Authenticate", "Cookie", "Cookie2"}) {
      next.headers.remove(name);
    }
  }
  return next;
}

}  // namespace tolvane::http::detail
