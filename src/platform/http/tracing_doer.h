// A doer that writes every exchange of the doer it wraps to a trace: the request (secrets
// masked, a long body cut), the same request as a curl command line, then the status,
// headers, elapsed time and connection of the answer (and, for an encoded body, the
// encoding and its size on the wire and decoded), or the failure.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/http/http.h"
#include "platform/http/trace_log.h"

namespace tolvane::http {

struct TraceOptions {
  std::string secret;          // never shown; spliced into the curl line as $secretVariable
  std::string secretVariable;  // e.g. "TOLVANE_API_KEY"
  std::size_t bodyLimit = 4096;
};

class TracingDoer final : public Doer {
 public:
  TracingDoer(std::shared_ptr<Doer> inner, std::shared_ptr<TraceLog> log, TraceOptions options);

  Result<Response> Do(const Request& request) override;
  std::optional<Exchange> lastExchange() const override { return inner_->lastExchange(); }

 private:
  void traceRequest(const Request& request);

  std::shared_ptr<Doer> inner_;
  std::shared_ptr<TraceLog> log_;
  TraceOptions options_;
};

// "12 ms" below a second, "1.3 s" from there on.
std::string formatElapsed(std::chrono::milliseconds elapsed);

}  // namespace tolvane::http
