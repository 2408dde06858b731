/*
 * Wraps another doer and sends a GET again while its failure looks temporary. Do loops through
 * send, judge and wait: a result that does not qualify is returned at once, otherwise the wait
 * comes from retryAfter when the answer carries a readable Retry-After, and from jittered backoff
 * when it does not. Sleep, randomness, clock and notes are reached through RetryEnvironment, so
 * the loop itself touches no system source.
 */
#include "client/retrying_doer.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>
#include <utility>

#include "platform/base/text.h"
#include "platform/time/http_date.h"

namespace tolvane::client {

namespace {

// "0.4 s": retry lines always speak in seconds.
std::string seconds(std::chrono::milliseconds d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(d.count()) / 1000);
  return text;
}

bool retriedStatus(int status) {
  return status == 429 || status == 502 || status == 503 || status == 504;
}

}  // namespace

RetryEnvironment systemRetryEnvironment() {
  // Shared so that copies of the std::function draw from one engine and do not replay the same
  // sequence.
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return RetryEnvironment{
      [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); },
      [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); },
      [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      },
      {}};
}

std::optional<std::chrono::milliseconds> retryAfter(std::string_view value,
                                                    std::int64_t nowUnixSeconds) {
  value = trimSpacesAndTabs(value);
  if (value.empty()) return std::nullopt;
  if (value.find_first_not_of("0123456789") == std::string_view::npos) {
    // Anything beyond a day is as good as never; keep the number small.
    if (value.size() > 6) return std::chrono::hours(24);
    // At most six digits get this far, so stoll cannot overflow.
    return std::chrono::seconds(std::stoll(std::string(value)));
  }
  auto date = time::parseHttpDate(value);
  if (!date) return std::nullopt;
  // A date 60 s in the past gives -60, raised to 0, so the wait is never negative.
  return std::chrono::seconds(std::max<std::int64_t>(0, *date - nowUnixSeconds));
}

RetryingDoer::RetryingDoer(std::shared_ptr<http::Doer> inner, RetryPolicy policy,
                           RetryEnvironment env)
    : inner_(std::move(inner)), policy_(policy), env_(std::move(env)) {}

Result<http::Response> RetryingDoer::Do(const http::Request& request) {
  // An empty method counts as GET.
  const bool idempotent = request.method.empty() || request.method == "GET";
  for (int attempt = 1;; ++attempt) {
    Result<http::Response> result = inner_->Do(request);
    // Attempts count from 1, so with retries = 3 the fourth result is returned whatever it is.
    if (!idempotent || attempt > policy_.retries) return result;

    std::string reason;
    std::optional<std::chrono::milliseconds> asked;
    if (!result) {
      if (!result.error().transient) return result;
      reason = result.error().msg;
    } else {
      if (!retriedStatus(result->status)) return result;
      reason = result->statusText;
      if (result->headers.has("Retry-After")) {
        asked = retryAfter(result->headers.get("Retry-After"), env_.unixSeconds());
      }
    }

    std::chrono::milliseconds wait;
    if (asked) {
      // Strictly greater: with the default limit, 60 s is waited for and 61 s is not.
      if (*asked > policy_.maxRetryAfter) {
        if (env_.note) {
          env_.note("not retrying: Retry-After asks for " + seconds(*asked) + ", more than " +
                    seconds(policy_.maxRetryAfter));
        }
        return result;
      }
      wait = *asked;
    } else {
      // Full jitter: anywhere from nothing up to the exponential step, so many clients that
      // failed together do not come back together.
      const int doublings = std::min(attempt - 1, 30);
      // The limit of 30 doublings keeps the shift in range for large retry counts. With the
      // defaults, attempt 3 gives 500 ms * 4 = 2 s, and attempt 7 gives 32 s, cut to 30 s.
      const auto step = std::min<std::chrono::milliseconds>(
          policy_.maxDelay, policy_.firstDelay * (1LL << doublings));
      wait = std::chrono::milliseconds(
          static_cast<std::int64_t>(env_.random() * static_cast<double>(step.count())));
    }
    // Noted before the sleep, so the line appears while the wait is still ahead.
    if (env_.note) {
      env_.note("retry " + std::to_string(attempt) + "/" + std::to_string(policy_.retries) +
                " after " + seconds(wait) + ": " + reason);
    }
    env_.sleep(wait);
  }
}

}  // namespace tolvane::client
