// What every HTTP doer shares, whatever library carries the bytes: the checks before a
// request leaves, the time limit, and the redirects, which the program follows itself so
// that credentials never reach another origin.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/result.h"
#include "platform/http/http.h"

namespace tolvane::http::detail {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

// One exchange without following redirects. Errors carry only the reason.
using Exchange = std::function<Result<Response>(const Request& hop, Deadline deadline)>;

// Sends `request` through `exchange`, following at most 10 redirects. Errors read
// "<Method> \"<url of the failing hop, no user info>\": <reason>".
Result<Response> followRedirects(const Request& request, const DoerOptions& options,
                                 const Exchange& exchange);

// An http or https URL with a host (https only when the options say so), and header
// fields that cannot smuggle in lines of their own.
Status checkRequest(const Request& hop, const DoerOptions& options);

// Milliseconds left before `deadline` (0 for no deadline), or the time-limit error.
Result<long> millisecondsLeft(Deadline deadline, const DoerOptions& options);

}  // namespace tolvane::http::detail
