// The API client every command uses, built from the configuration.
#pragma once

#include <chrono>

#include "api/client.h"
#include "config/config.h"
#include "platform/base/result.h"

namespace tolvane::client {

inline constexpr std::chrono::milliseconds kRequestTimeout{30000};

// A client for `cfg.APIURL` with every trailing '/' removed (the client adds exactly one),
// a limit per request (30 seconds unless given), and the bearer editor.
Result<api::ClientWithResponses> New(const config::Config& cfg,
                                     std::chrono::milliseconds timeout = kRequestTimeout);

// Sets (replacing any earlier value) "Authorization: Bearer <APIKey>", the key exactly as
// configured, and "Accept: application/json".
api::RequestEditorFn Bearer(const config::Config& cfg);

}  // namespace tolvane::client
