// How API requests travel, as operators set it through the environment: the request trace,
// retries and the time limit. With none of the variables set, requests go out exactly as
// they always have.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/result.h"

namespace tolvane::client {

struct TransportSettings {
  bool trace = false;                        // TOLVANE_DEBUG
  int retries = 0;                           // TOLVANE_RETRIES
  std::chrono::milliseconds timeout{30000};  // TOLVANE_TIMEOUT; 0 means none
  // A ceiling of the program's own for one answer, below TOLVANE_MAX_BODY_BYTES when that is
  // higher; none: TOLVANE_MAX_BODY_BYTES alone.
  std::optional<std::uint64_t> maxBodyBytes;
};

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Reads TOLVANE_DEBUG, TOLVANE_RETRIES and TOLVANE_TIMEOUT; an empty variable counts as
// unset. A value that cannot be read is an error that names the variable.
Result<TransportSettings> transportSettings(const EnvLookup& env);

}  // namespace tolvane::client
