#include "portal/server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "portal/api_description.h"
#include "portal/values.h"

namespace tolvane::portal {
namespace {

thread_local std::chrono::steady_clock::time_point requestStart;

std::string masked(std::string text, const std::string& key) {
  if (key.empty()) return text;
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    text.replace(at, key.size(), "***");
  }
  return text;
}

// The query of the request target only: httplib also files a form-encoded body under its
// params, and a body must never pass for filters.
QueryPairs queryOf(const std::string& target) {
  QueryPairs out;
  const auto q = target.find('?');
  if (q == std::string::npos) return out;
  std::string_view rest(target);
  rest.remove_prefix(q + 1);
  if (const auto hash = rest.find('#'); hash != rest.npos) rest = rest.substr(0, hash);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == rest.npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    out.emplace_back(percentDecode(pair.substr(0, eq), true),
                     eq == pair.npos ? std::string() : percentDecode(pair.substr(eq + 1), true));
  }
  return out;
}

// The request line as the log shows it: bounded, and never with the key.
std::string logTarget(const std::string& target, const std::string& key) {
  constexpr std::size_t kMax = 300;
  std::string shown = masked(target, key);
  if (shown.size() > kMax) shown = shown.substr(0, kMax) + "...";
  for (auto& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

void answer(const Response& r, httplib::Response& res) {
  res.status = r.status;
  for (const auto& [name, value] : r.headers) res.set_header(name, value);
  if (r.status != 204) res.set_content(r.body, "application/json");
}

}  // namespace

void blockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Status serve(Portal& portal, const ServeOptions& options,
             const std::function<void(const std::string& baseUrl)>& listening) {
  std::unique_ptr<httplib::Server> server;
  const bool tls = !options.tlsCert.empty() || !options.tlsKey.empty();
  if (tls) {
    auto ssl =
        std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
    if (!ssl->is_valid()) {
      return Error::plain("cannot use the certificate " + options.tlsCert + " and key " +
                          options.tlsKey);
    }
    server = std::move(ssl);
  } else {
    server = std::make_unique<httplib::Server>();
  }
  server->set_payload_max_length(options.maxBody);
  // Headers and body leave in separate writes; without this each answer on a kept-alive
  // connection waits for the client's delayed acknowledgement (tens of milliseconds).
  server->set_tcp_nodelay(true);
  server->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestStart = std::chrono::steady_clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  auto handler = [&portal](const httplib::Request& req, httplib::Response& res) {
    Request r;
    r.method = req.method;
    r.path = req.target.substr(0, req.target.find('?'));
    r.query = queryOf(req.target);
    r.authorization = req.get_header_value("Authorization");
    r.body = req.body;
    answer(portal.handle(r), res);
  };
  addDescriptionRoute(*server);
  server->Get(".*", handler);
  server->Post(".*", handler);
  server->Put(".*", handler);
  server->Delete(".*", handler);
  server->Patch(".*", handler);
  // Failures httplib answers itself (an oversized body, a malformed request) get the API's
  // error shape too.
  server->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                    httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 413) {
      answer(Portal::error(413, "body_too_large", "The body is larger than the portal takes"), res);
    } else {
      answer(Portal::error(res.status, "bad_request", "The request could not be read"), res);
    }
    return httplib::Server::HandlerResponse::Handled;
  }));
  if (options.log) {
    const std::string key = portal.apiKey();
    server->set_logger([key](const httplib::Request& req, const httplib::Response& res) {
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart)
              .count();
      std::fprintf(stderr, "%s %s %d %zuB %.2fms\n", req.method.c_str(),
                   logTarget(req.target, key).c_str(), res.status, res.body.size(), ms);
    });
  }

  int port = options.port;
  if (port == 0) {
    port = server->bind_to_any_port(options.host);
    if (port < 0) return Error::plain("cannot listen on " + options.host);
  } else if (!server->bind_to_port(options.host, port)) {
    return Error::plain("cannot listen on " + options.host + ":" + std::to_string(port));
  }
  const std::string host =
      options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  listening(std::string(tls ? "https" : "http") + "://" + host + ":" + std::to_string(port));

  std::thread watcher([&server] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    sigwait(&set, &sig);
    server->stop();
  });
  const bool served = server->listen_after_bind();
  // listen_after_bind only returns after stop() (or a failure); wake the watcher if it is
  // still waiting.
  if (watcher.joinable()) {
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
  }
  if (!served && server->is_running()) return Error::plain("serving failed");
  return Status::success();
}

}  // namespace tolvane::portal
