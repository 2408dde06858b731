#include "client/transport_settings.h"

#include <climits>

#include "platform/base/quote.h"
#include "platform/base/text.h"
#include "platform/http/proxy_env.h"
#include "platform/time/duration.h"

namespace tolvane::client {

namespace {

Result<bool> traceSwitch(const std::string& value) {
  const std::string v = asciiLowered(value);
  if (v == "1" || v == "api" || v == "true" || v == "on" || v == "yes") return true;
  if (v == "0" || v == "false" || v == "off" || v == "no") return false;
  return Error::plain("TOLVANE_DEBUG is " + quote(value) +
                      ": use 1 (or api) to trace API requests on standard error, or 0");
}

// Accepts ASCII digits only, so a sign, a space or a trailing letter is an error. Once a character
// fails, ok stays false and n stops growing.
Result<int> retryCount(const std::string& value) {
  long long n = 0;
  // Ten digits are at most 9,999,999,999, which fits a long long; the INT_MAX test below then
  // rejects values such as 2147483648.
  bool ok = !value.empty() && value.size() <= 10;
  for (char c : value) {
    ok = ok && c >= '0' && c <= '9';
    if (ok) n = n * 10 + (c - '0');
  }
  if (!ok || n > INT_MAX) {
    return Error::plain("TOLVANE_RETRIES is " + quote(value) +
                        ": use a whole number of retries, such as 3, or 0 for none");
  }
  return static_cast<int>(n);
}

}  // namespace

Result<TransportSettings> transportSettings(const EnvLookup& env) {
  TransportSettings settings;
  auto set = [&](const char* name) -> std::optional<std::string> {
    auto value = env(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
  };
  if (auto v = set("TOLVANE_DEBUG")) {
    auto on = traceSwitch(*v);
    if (!on) return on.error();
    settings.trace = *on;
  }
  if (auto v = set("TOLVANE_RETRIES")) {
    auto n = retryCount(*v);
    if (!n) return n.error();
    settings.retries = *n;
  }
  if (auto v = set("TOLVANE_TIMEOUT")) {
    auto d = time::parseDuration(*v);
    if (!d) {
      return Error::plain("TOLVANE_TIMEOUT is " + quote(*v) + ": " + d.error().msg +
                          "; use a duration such as 90s or 2m, or 0 for no limit");
    }
    settings.timeout = *d;
  }
  if (settings.trace)
    settings.proxySecrets =
        http::proxySecrets([&](const std::string& name) { return set(name.c_str()); });
  return settings;
}

}  // namespace tolvane::client
