// What the environment says about a run, read once when the run starts and handed down from
// here; the few readers below the shell that read a variable themselves are listed in
// docs/ARCHITECTURE.md ("Where state lives"). A new variable is one member here, one line in
// readSettings, and its use.
#pragma once

#include <cstdint>
#include <string>

#include "client/transport_settings.h"
#include "platform/base/result.h"

namespace tolvane::shell {

struct Settings {
  // TOLVANE_MAX_BODY_BYTES; the transport carries it too.
  Result<std::uint64_t> maxBodyBytes = http::kDefaultMaxBodyBytes;
  // TOLVANE_DEBUG, TOLVANE_RETRIES, TOLVANE_TIMEOUT, then TOLVANE_MAX_BODY_BYTES: the first
  // bad value is kept as the error, reported when a command first needs the transport, so
  // `help` and `version` run whatever the variables say.
  Result<client::TransportSettings> transport = client::TransportSettings{};
  std::string term;  // TERM
};

Settings readSettings(const client::EnvLookup& env);

}  // namespace tolvane::shell
