#include "client/client.h"

#include <chrono>
#include <memory>
#include <string>

#include "platform/http/http.h"

namespace tolvane::client {

namespace {
constexpr std::chrono::seconds kRequestTimeout{30};
}  // namespace

Result<api::ClientWithResponses> New(const config::Config& cfg) {
  std::string server = cfg.APIURL;
  while (!server.empty() && server.back() == '/') server.pop_back();
  http::DoerOptions options;
  options.timeout = kRequestTimeout;
  std::shared_ptr<api::HttpRequestDoer> doer = http::newDoer(options);
  return api::NewClientWithResponses(std::move(server), {api::WithHTTPClient(std::move(doer)),
                                                         api::WithRequestEditorFn(Bearer(cfg))});
}

api::RequestEditorFn Bearer(const config::Config& cfg) {
  return [key = cfg.APIKey](const api::Context&, http::Request& request) {
    request.headers.set("Authorization", "Bearer " + key);
    request.headers.set("Accept", "application/json");
    return Status::success();
  };
}

}  // namespace tolvane::client
