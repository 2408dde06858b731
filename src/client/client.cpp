#include "client/client.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include "client/retrying_doer.h"
#include "platform/http/client_headers.h"
#include "platform/http/http.h"
#include "platform/http/tracing_doer.h"

namespace tolvane::client {

Result<api::ClientWithResponses> New(const config::Config& cfg) {
  return New(cfg, TransportSettings{}, std::cerr);
}

Result<api::ClientWithResponses> New(const config::Config& cfg, const TransportSettings& settings,
                                     std::ostream& traceOut) {
  std::string server = cfg.APIURL;
  while (!server.empty() && server.back() == '/') server.pop_back();
  const std::uint64_t userLimit = settings.maxBodyBytesSetting;
  http::DoerOptions options;
  options.timeout = settings.timeout;
  options.maxBodyBytes = std::min(userLimit, settings.maxBodyBytes.value_or(userLimit));
  std::shared_ptr<api::HttpRequestDoer> doer = http::newDoer(options);
  // Tracing sits below retrying, so each attempt shows in the trace between retry lines.
  std::shared_ptr<http::TraceLog> log;
  if (settings.trace) {
    std::vector<std::string> secrets = settings.proxySecrets;
    secrets.push_back(cfg.APIKey);
    log = std::make_shared<http::TraceLog>(traceOut, secrets);
    doer = std::make_shared<http::TracingDoer>(std::move(doer), log,
                                               http::TraceOptions{cfg.APIKey, "TOLVANE_API_KEY"});
  }
  if (settings.retries > 0) {
    RetryEnvironment env = systemRetryEnvironment();
    if (log) env.note = [log](const std::string& line) { log->line(line); };
    doer = std::make_shared<RetryingDoer>(std::move(doer), RetryPolicy{.retries = settings.retries},
                                          std::move(env));
  }
  return api::NewClientWithResponses(
      std::move(server),
      {api::WithHTTPClient(std::move(doer)), api::WithRequestEditorFn(Bearer(cfg)),
       api::WithRequestEditorFn(ClientHeaders())});
}

api::RequestEditorFn Bearer(const config::Config& cfg) {
  return [key = cfg.APIKey](const api::Context&, http::Request& request) {
    request.headers.set("Authorization", "Bearer " + key);
    request.headers.set("Accept", "application/json");
    return Status::success();
  };
}

api::RequestEditorFn ClientHeaders() {
  return [](const api::Context&, http::Request& request) {
    http::addClientHeaders(request.headers);
    return Status::success();
  };
}

}  // namespace tolvane::client
