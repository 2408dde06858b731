// How API requests travel, as operators set it through the environment: the request trace,
// retries and the time limit. With none of the variables set, requests go out exactly as
// they always have.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/http/body_limit.h"

namespace tolvane::client {

struct TransportSettings {
  bool trace = false;                        // TOLVANE_DEBUG
  int retries = 0;                           // TOLVANE_RETRIES
  std::chrono::milliseconds timeout{30000};  // TOLVANE_TIMEOUT; 0 means none
  // TOLVANE_MAX_BODY_BYTES, which the caller reads (body_limit.h).
  std::uint64_t maxBodyBytesSetting = http::kDefaultMaxBodyBytes;
  // A ceiling of the program's own for one answer, below TOLVANE_MAX_BODY_BYTES when that is
  // higher; none: TOLVANE_MAX_BODY_BYTES alone.
  std::optional<std::uint64_t> maxBodyBytes;
  // The proxy variables' user-info and passwords, which the trace masks with the key.
  std::vector<std::string> proxySecrets;
};

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Reads TOLVANE_DEBUG, TOLVANE_RETRIES and TOLVANE_TIMEOUT through `env` (and, for a trace,
// the proxy variables' secrets); an empty variable
// counts as unset. A value that cannot be read is an error that names the variable.
Result<TransportSettings> transportSettings(const EnvLookup& env);

}  // namespace tolvane::client
