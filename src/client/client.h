// The API client every command uses, built from the configuration.
#pragma once

#include <iosfwd>

#include "api/client.h"
#include "client/transport_settings.h"
#include "config/config.h"
#include "platform/base/result.h"

namespace tolvane::client {

// A client for `cfg.APIURL` with every trailing '/' removed (the client adds exactly one),
// a 30-second limit per request, and the bearer and client-header editors; requests travel
// with the default TransportSettings.
Result<api::ClientWithResponses> New(const config::Config& cfg);

// The same with the settings the run read from the environment (transport_settings.h),
// the trace written to `traceOut`.
Result<api::ClientWithResponses> New(const config::Config& cfg, const TransportSettings& settings,
                                     std::ostream& traceOut);

// Sets (replacing any earlier value) "Authorization: Bearer <APIKey>", the key exactly as
// configured, and "Accept: application/json".
api::RequestEditorFn Bearer(const config::Config& cfg);

// Sets the program's User-Agent and Accept-Encoding (http::addClientHeaders).
api::RequestEditorFn ClientHeaders();

}  // namespace tolvane::client
