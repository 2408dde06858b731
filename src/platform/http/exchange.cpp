/*
 * Checks requests, keeps the overall time limit and follows redirects, leaving the actual sending
 * of a hop to a callback. `followRedirects` sets one deadline and passes it to the callback with
 * each hop; the callback can use `checkRequest` and `millisecondsLeft` before it sends. Reasons
 * travel up bare, and the loop adds method and URL once.
 */
#include "platform/http/exchange.h"

#include "platform/base/quote.h"
#include "platform/base/text.h"
#include "platform/http/redirect.h"
#include "platform/http/response_head.h"
#include "platform/url/url.h"

namespace tolvane::http::detail {

namespace {

constexpr int kMaxRedirects = 10;

// "Get" for GET: how messages name the operation.
std::string operationName(std::string_view method) {
  // An empty method counts as GET. Otherwise the first letter stays as it is and the rest is
  // lowered: DELETE gives "Delete".
  if (method.empty()) return "Get";
  return std::string(method.substr(0, 1)) + asciiLowered(method.substr(1));
}

// What `url::parse` says after its `parse "<text>": ` prefix (the text shown without user-info).
std::string parseReason(const Error& error, std::string_view text) {
  // The prefix must match the wording of `url::parse` exactly; on a mismatch the reason shrinks to
  // "malformed URL".
  std::string prefix = "parse " + quote(url::redact(text)) + ": ";
  if (error.msg.compare(0, prefix.size(), prefix) == 0) return error.msg.substr(prefix.size());
  return "malformed URL";
}

// The scheme is checked before the host, so a bare path is reported for its missing scheme.
Status checkUrl(const std::string& text, const DoerOptions& options) {
  Result<url::Url> u = url::parse(text);
  if (!u) return Error::plain("invalid URL: " + parseReason(u.error(), text));
  const std::string& scheme = u->scheme;
  if (scheme != "http" && scheme != "https") {
    return Error::plain("unsupported protocol scheme " + quote(scheme));
  }
  if (options.httpsOnly && scheme != "https") {
    return Error::plain("refusing a URL that is not https");
  }
  if (u->hostname().empty()) return Error::plain("no Host in request URL");
  return Status::success();
}

// The refused characters are given with an explicit length of 3, because the NUL among them would
// otherwise end the string early.
Status checkHeaders(const Headers& headers) {
  for (const auto& [name, value] : headers.all()) {
    if (!isToken(name)) return Error::plain("invalid header field name " + quote(name));
    // A line break would let a value smuggle in header lines of its own.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return Error::plain("invalid header field value for " + quote(name));
    }
  }
  return Status::success();
}

}  // namespace

Status checkRequest(const Request& hop, const DoerOptions& options) {
  if (Status s = checkUrl(hop.url, options); !s) return s;
  return checkHeaders(hop.headers);
}

// A result of 0 means no limit, as it does to libcurl. Time left is therefore rounded up, 0.4 ms
// to 1, and a deadline already passed is an error instead of a 0.
Result<long> millisecondsLeft(Deadline deadline, const DoerOptions& options) {
  if (!deadline) return 0L;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  if (left.count() <= 0) {
    return Error::transientFailure("time limit of " + std::to_string(options.timeout.count()) +
                                   " ms exceeded");
  }
  return static_cast<long>(left.count());
}

Result<Response> followRedirects(const Request& request, const DoerOptions& options,
                                 Doer::Exchange& record, const SendHop& send) {
  Deadline deadline;
  // Set once for the whole chain: with a limit of 1000 ms, a first hop of 300 ms leaves about 700
  // for the rest.
  if (options.timeout.count() > 0) deadline = Clock::now() + options.timeout;
  // Messages name the caller's method and the URL of the hop that failed.
  auto fail = [&](const Request& hop, const std::string& detail) {
    return Error::plain(operationName(request.method) + " " + quote(url::redact(hop.url)) + ": " +
                        detail);
  };

  Request hop = request;
  for (int redirects = 0;; ++redirects) {
    record.redirects = redirects;
    Result<Response> response = send(hop, deadline);
    if (!response) {
      Error e = fail(hop, response.error().msg);
      // `fail` builds a plain error, so the transient mark has to be carried over by hand.
      e.transient = response.error().transient;
      return e;
    }
    int status = response->status;
    std::string location = response->headers.get("Location");
    if (!isRedirect(status) || location.empty()) return response;
    // Tested after the answer arrives, so ten redirects are followed and the eleventh request may
    // still return a final response.
    if (redirects == kMaxRedirects) {
      return fail(hop, "stopped after " + std::to_string(kMaxRedirects) + " redirects");
    }
    Result<Request> next = redirectedRequest(hop, status, location);
    if (!next) return fail(hop, next.error().msg);
    hop = std::move(next.value());
  }
}

// Whole seconds are shortened: 2000 ms gives "2 s", while 1500 ms stays "1500 ms".
std::string durationText(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

}  // namespace tolvane::http::detail
