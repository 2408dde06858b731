// The portal API client: the generated records and operations, and how a client is built.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "api/client.gen.h"
#include "api/core.h"
#include "platform/base/result.h"

namespace tolvane::api {

// Applies `options` in order (the first error ends construction), makes `server` end in
// exactly one more '/' when it does not end in one already, and, when no option set a doer,
// uses the platform HTTP client without a time limit.
Result<Client> NewClient(std::string server, const std::vector<ClientSetupFn>& options = {});

// Sends every request through `doer`.
ClientSetupFn WithHTTPClient(std::shared_ptr<HttpRequestDoer> doer);
// Appends `editor` to the client's editors, which run before the per-call ones.
ClientSetupFn WithRequestEditorFn(RequestEditorFn editor);

// The client the commands reach every operation through.
struct ClientWithResponses {
  std::shared_ptr<api::ClientInterface> ClientInterface;
};

Result<ClientWithResponses> NewClientWithResponses(std::string server,
                                                   const std::vector<ClientSetupFn>& options = {});

}  // namespace tolvane::api
