/*
 * Passes requests on to another doer and logs each one with its outcome, returning the inner
 * result as it came. Do() traces the request before sending it, so it is on record even if the
 * exchange hangs, then times the inner call and logs the failure or the answer's status, headers
 * and sizes. Connection details come from the inner doer's lastExchange(), read straight after the
 * call they describe.
 */
#include "platform/http/tracing_doer.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/http/curl_command.h"
#include "platform/url/url.h"

namespace tolvane::http {

namespace {

// "1,234": byte counts in messages people read.
std::string grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  // Going from right to left keeps the remaining positions valid: 1234567 gets a comma at 4 and
  // then at 1, giving "1,234,567".
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

// The longest prefix of at most `limit` bytes that does not split a UTF-8 sequence.
std::size_t cutPoint(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[at] is the first byte left out. While it is a continuation byte the cut would split a
  // character, so it moves back: for "aé" and a limit of 2 it ends at 1.
  std::size_t at = limit;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

std::string formatElapsed(std::chrono::milliseconds elapsed) {
  if (elapsed < std::chrono::seconds(1)) return std::to_string(elapsed.count()) + " ms";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(elapsed.count()) / 1000);
  return text;
}

TracingDoer::TracingDoer(std::shared_ptr<Doer> inner, std::shared_ptr<TraceLog> log,
                         TraceOptions options)
    : inner_(std::move(inner)), log_(std::move(log)), options_(std::move(options)) {}

void TracingDoer::traceRequest(const Request& request) {
  // Messages never show a URL's user-info, and neither does the trace.
  const std::string shownUrl = url::redact(request.url);
  log_->line("> " + (request.method.empty() ? std::string("GET") : request.method) + " " +
             shownUrl);
  for (const auto& [name, value] : request.headers.all()) log_->line("> " + name + ": " + value);
  if (request.body) {
    // Masked before it is cut, so no cut leaves a key's first characters standing.
    const std::string body = log_->masked(*request.body);
    const std::size_t shown = cutPoint(body, options_.bodyLimit);
    log_->line(">");
    // A view into body, so body has to outlive the loop. A line break at the very end of the shown
    // part adds no empty line.
    std::string_view rest(body.data(), shown);
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      log_->line("> " + std::string(rest.substr(0, end)));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    // Both counts are of the masked body, so they can differ from the size actually sent.
    if (shown < body.size()) {
      log_->line("> [" + grouped(body.size() - shown) + " more bytes of " + grouped(body.size()) +
                 " not shown]");
    }
  }
  // The usual case spares a copy of the request and its body; only a URL changed by redaction
  // needs one, and the request that is sent keeps its own URL.
  if (shownUrl == request.url) {
    log_->line(curlCommand(request, options_.secret, options_.secretVariable), true);
  } else {
    Request shown = request;
    shown.url = shownUrl;
    log_->line(curlCommand(shown, options_.secret, options_.secretVariable), true);
  }
}

Result<Response> TracingDoer::Do(const Request& request) {
  traceRequest(request);
  const auto started = std::chrono::steady_clock::now();
  Result<Response> response = inner_->Do(request);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  if (!response) {
    log_->line("< failed after " + formatElapsed(elapsed) + ": " + response.error().msg);
    return response;
  }
  std::string how = formatElapsed(elapsed);
  const auto exchange = inner_->lastExchange();
  if (exchange) {
    // An empty newConnection means that it is not known, and then the line says nothing about the
    // connection.
    if (exchange->newConnection) {
      how += *exchange->newConnection ? ", new connection" : ", connection reused";
    }
    if (exchange->redirects > 0) {
      how += ", after " + std::to_string(exchange->redirects) +
             (exchange->redirects == 1 ? " redirect" : " redirects");
    }
  }
  log_->line("< " + response->statusText + " (" + how + ")");
  for (const auto& [name, value] : response->headers.all()) {
    log_->line("< " + name + ": " + value);
  }
  if (exchange && !exchange->encoding.empty()) {
    // Without a known wire size only the decoded size is given.
    const std::string wire =
        exchange->wireBytes ? grouped(*exchange->wireBytes) + " bytes on the wire, " : "";
    log_->line("< [" + exchange->encoding + " body: " + wire + grouped(exchange->decodedBytes) +
               " bytes decoded]");
  }
  return response;
}

}  // namespace tolvane::http
