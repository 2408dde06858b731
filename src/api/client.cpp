/*
 * Builds a client by running the option functions over an empty one and then filling in what they
 * left open; the options themselves are closures that each change one part of the client.
 */
#include "api/client.h"

#include <utility>

namespace tolvane::api {

Result<Client> NewClient(std::string server, const std::vector<ClientSetupFn>& options) {
  Client client;
  client.Server = std::move(server);
  for (const auto& option : options) {
    if (Status s = option(client); !s.ok()) return s.error();
  }
  // Done after the options, so a server set by an option is covered too. The empty test comes
  // first because back() needs a character.
  if (client.Server.empty() || client.Server.back() != '/') client.Server += '/';
  if (!client.Client) client.Client = http::newDoer();
  return client;
}

ClientSetupFn WithHTTPClient(std::shared_ptr<HttpRequestDoer> doer) {
  return [doer = std::move(doer)](Client& client) {
    // Copied, not moved, so one option can be applied to several clients, which then share the
    // doer.
    client.Client = doer;
    return Status::success();
  };
}

ClientSetupFn WithRequestEditorFn(RequestEditorFn editor) {
  return [editor = std::move(editor)](Client& client) {
    client.RequestEditors.push_back(editor);
    return Status::success();
  };
}

Result<ClientWithResponses> NewClientWithResponses(std::string server,
                                                   const std::vector<ClientSetupFn>& options) {
  auto client = NewClient(std::move(server), options);
  if (!client.ok()) return client.error();
  return ClientWithResponses{std::make_shared<Client>(std::move(client).value())};
}

}  // namespace tolvane::api
