// A doer that sends a GET again when it failed in a way that may pass: a transport error
// (refused, reset, timed out) or a 429, 502, 503 or 504 answer. Waits grow exponentially
// with full jitter, or follow the server's Retry-After. Other methods go out exactly once:
// a create, update, delete or action is never sent twice.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/http.h"

namespace tolvane::client {

struct RetryPolicy {
  int retries = 0;  // sends after the first; 0 sends once
  std::chrono::milliseconds firstDelay{500};
  std::chrono::milliseconds maxDelay{30000};
  // A Retry-After longer than this is not waited for: the answer is returned as it is.
  std::chrono::milliseconds maxRetryAfter{60000};
};

// What the doer needs from the world, replaceable in tests.
struct RetryEnvironment {
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<double()> random;                // uniform in [0, 1)
  std::function<std::int64_t()> unixSeconds;     // now, for a Retry-After date
  std::function<void(const std::string&)> note;  // one line per retry; may be empty
};

// The process's sleep, a seeded random source and the system clock; no notes.
RetryEnvironment systemRetryEnvironment();

class RetryingDoer final : public http::Doer {
 public:
  RetryingDoer(std::shared_ptr<http::Doer> inner, RetryPolicy policy, RetryEnvironment env);

  Result<http::Response> Do(const http::Request& request) override;
  std::optional<Exchange> lastExchange() const override { return inner_->lastExchange(); }

 private:
  std::shared_ptr<http::Doer> inner_;
  RetryPolicy policy_;
  RetryEnvironment env_;
};

// The wait a Retry-After value asks for: whole seconds, or an HTTP date (a date in the past
// asks for none). Nothing when the value is neither.
std::optional<std::chrono::milliseconds> retryAfter(std::string_view value,
                                                    std::int64_t nowUnixSeconds);

}  // namespace tolvane::client
