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

// One exchange without following redirects. Errors carry only the reason (and whether
// trying again may help).
using SendHop = std::function<Result<Response>(const Request& hop, Deadline deadline)>;

// Sends `request` through `send`, following at most 10 redirects, and counts them in
// `record`. Errors read "<Method> \"<url of the failing hop, no user info>\": <reason>" and
// stay transient when the hop's error was.
Result<Response> followRedirects(const Request& request, const DoerOptions& options,
                                 Doer::Exchange& record, const SendHop& send);

// An http or https URL with a host (https only when the options say so), and header
// fields that cannot smuggle in lines of their own.
Status checkRequest(const Request& hop, const DoerOptions& options);

// Milliseconds left before `deadline` (0 for no deadline), or the time-limit error
// (transient: a slow moment may pass).
Result<long> millisecondsLeft(Deadline deadline, const DoerOptions& options);

// A limit as messages word it: "60 s" for whole seconds, else "1500 ms".
std::string durationText(std::chrono::milliseconds d);

}  // namespace tolvane::http::detail
