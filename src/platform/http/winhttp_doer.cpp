#include <windows.h>
// windows.h first: winhttp.h relies on its types.
#include <winhttp.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/http/body_buffer.h"
#include "platform/http/client_headers.h"
#include "platform/http/content_decoding.h"
#include "platform/http/exchange.h"
#include "platform/http/http.h"
#include "platform/http/proxy_env.h"
#include "platform/http/response_head.h"
#include "platform/http/winhttp_errors.h"
#include "platform/os/os.h"
#include "platform/os/wide_text.h"
#include "platform/url/url.h"

namespace tolvane::http {

namespace {

class Handle {
 public:
  explicit Handle(HINTERNET h = nullptr) : h_(h) {}
  ~Handle() {
    if (h_ != nullptr) WinHttpCloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// The request target as written: escaped path, then the query when there is one.
std::string requestTarget(const url::Url& u) {
  std::string target = u.path.empty() ? "/" : u.path;
  if (u.hasQuery()) target += "?" + u.rawQuery;
  return target;
}

class WinHttpDoer final : public Doer {
 public:
  explicit WinHttpDoer(const DoerOptions& options) : options_(options) {
    // No agent name: the request's own User-Agent header names the program.
    session_ = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
    // Windows before 8.1 knows no automatic proxy; the configured one is what users expect.
    if (session_ == nullptr) {
      session_ = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0);
    }
  }
  ~WinHttpDoer() override {
    if (session_ != nullptr) WinHttpCloseHandle(session_);
    for (const auto& [server, session] : proxySessions_) WinHttpCloseHandle(session);
  }
  WinHttpDoer(const WinHttpDoer&) = delete;
  WinHttpDoer& operator=(const WinHttpDoer&) = delete;

  Result<Response> Do(const Request& request) override {
    exchange_ = Exchange{};
    return detail::followRedirects(
        request, options_, exchange_,
        [this](const Request& hop, detail::Deadline deadline) { return exchange(hop, deadline); });
  }

  std::optional<Exchange> lastExchange() const override { return exchange_; }

 private:
  // What a wait was for: connecting, or the server's next bytes once connected.
  enum class Phase { connect, exchange };

  // The shorter of the time left and `limit` (0: none), for a WinHTTP wait; -1 waits as
  // long as it takes.
  static int waitFor(long left, std::chrono::milliseconds limit) {
    long wait = left;
    if (limit.count() > 0 && (wait == 0 || limit.count() < wait)) {
      wait = static_cast<long>(limit.count());
    }
    if (wait == 0) return -1;
    return wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
  }

  Error failure(DWORD code, detail::Deadline deadline, Phase phase = Phase::exchange) const {
    // Some WinHTTP implementations pass the socket's own time-out code through.
    if (code == WSAETIMEDOUT) code = ERROR_WINHTTP_TIMEOUT;
    if (code == ERROR_WINHTTP_TIMEOUT) {
      // Which limit ended the wait: the whole exchange's, or the one for this phase.
      if (deadline && detail::Clock::now() + std::chrono::milliseconds(20) >= *deadline) {
        return Error::transientFailure("time limit of " + std::to_string(options_.timeout.count()) +
                                       " ms exceeded");
      }
      if (phase == Phase::connect && options_.connectTimeout.count() > 0) {
        return Error::plain("no connection to the server within " +
                            detail::durationText(options_.connectTimeout));
      }
      if (options_.idleTimeout.count() > 0) {
        return Error::plain("the server sent nothing for " +
                            detail::durationText(options_.idleTimeout));
      }
    }
    Error e = Error::plain(describeWinHttpError(code));
    e.transient = isTransientWinHttpError(code);
    return e;
  }

  // Connecting waits at most the connect limit, every later wait the idle limit, and none
  // beyond the time left.
  Status limitWaits(HINTERNET h, detail::Deadline deadline) const {
    Result<long> left = detail::millisecondsLeft(deadline, options_);
    if (!left) return left.error();
    const int connect = waitFor(*left, options_.connectTimeout);
    const int idle = waitFor(*left, options_.idleTimeout);
    if (!WinHttpSetTimeouts(h, connect, connect, idle, idle)) {
      return failure(GetLastError(), deadline);
    }
    // The wait for the response head has a limit of its own, unlimited unless set.
    DWORD headWait = idle < 0 ? INFINITE : static_cast<DWORD>(idle);
    if (!WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headWait, sizeof headWait)) {
      return failure(GetLastError(), deadline);
    }
    return Status::success();
  }

  Result<Response> exchange(const Request& hop, detail::Deadline deadline) {
    if (session_ == nullptr) return Error::plain("WinHTTP could not be initialised");
    if (Status s = detail::checkRequest(hop, options_); !s) return s.error();
    Result<url::Url> u = url::parse(hop.url);
    if (!u) return Error::plain("invalid URL");
    const bool secure = u->scheme == "https";
    Result<INTERNET_PORT> port = portOf(*u, secure);
    if (!port) return port.error();

    Result<ProxyChoice> proxy = proxyFromEnvironment(
        u->scheme, u->hostname(), [](const std::string& name) { return os::getEnv(name); });
    if (!proxy) return proxy.error();
    Result<HINTERNET> session = sessionFor(*proxy);
    if (!session) return session.error();
    Handle connection(WinHttpConnect(*session, os::widen(u->hostname()).c_str(), *port, 0));
    if (!connection) return failure(GetLastError(), deadline);
    const std::string method = hop.method.empty() ? "GET" : hop.method;
    // Escaping disabled: the target goes out exactly as written, like on Linux.
    Handle req(WinHttpOpenRequest(connection.get(), os::widen(method).c_str(),
                                  os::widenAnsi(requestTarget(*u)).c_str(), nullptr,
                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                  (secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
                                      WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
    if (!req) return failure(GetLastError(), deadline);
    keepToTheRequest(req.get());
    if (Status s = addHeaders(req.get(), hop, deadline); !s) return s.error();
    if (Status s = limitWaits(req.get(), deadline); !s) return s.error();
    if (Status s = send(req.get(), hop, *proxy, deadline); !s) return s.error();
    noteConnection(req.get());

    Result<Response> response = readHead(req.get());
    if (!response) return response;
    if (method == "HEAD") return response;
    if (Status s = readAnswerBody(req.get(), hop, deadline, *response); !s) return s.error();
    return response;
  }

  // The port the URL names, or the scheme's own.
  static Result<INTERNET_PORT> portOf(const url::Url& u, bool secure) {
    const std::string portText = u.port();
    if (portText.empty()) {
      return static_cast<INTERNET_PORT>(secure ? INTERNET_DEFAULT_HTTPS_PORT
                                               : INTERNET_DEFAULT_HTTP_PORT);
    }
    if (portText.size() > 5 || std::stoul(portText) > 65535) return Error::plain("invalid port");
    return static_cast<INTERNET_PORT>(std::stoul(portText));
  }

  // Redirects are followed by `Do`, which keeps credentials on their origin; cookies are
  // never sent, nor the user's Windows logon unless a proxy asks for it (answerProxy).
  static void keepToTheRequest(HINTERNET req) {
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(req, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    WinHttpSetOption(req, WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon);
  }

  // The offer goes out as the request spells it ("gzip, deflate", what WinHTTP's own
  // decompression would send) and the answer is decoded here: WinHTTP's decoder is
  // missing under Wine and tells no stream cut short from a whole one.
  Status addHeaders(HINTERNET req, const Request& hop, detail::Deadline deadline) const {
    std::string lines;
    for (const auto& [name, value] : hop.headers.all()) lines += name + ": " + value + "\r\n";
    if (lines.empty()) return Status::success();
    // Header bytes travel through WinHTTP's wide API in the ANSI code page, which WinHTTP
    // itself uses to put them on the wire and to read them back.
    const std::wstring wide = os::widenAnsi(lines);
    if (!WinHttpAddRequestHeaders(req, wide.c_str(), static_cast<DWORD>(wide.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD)) {
      return failure(GetLastError(), deadline);
    }
    return Status::success();
  }

  // Sends the request and waits for the answer's head. A proxy that asks who the user is
  // gets one more round (two for a handshake in steps).
  Status send(HINTERNET req, const Request& hop, const ProxyChoice& proxy,
              detail::Deadline deadline) const {
    const std::string empty;
    const std::string& body = hop.body ? *hop.body : empty;
    if (body.size() > ULONG_MAX) return Error::plain("request body too large");
    const auto bodySize = static_cast<DWORD>(body.size());
    for (int round = 0;; ++round) {
      if (!WinHttpSendRequest(
              req, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
              bodySize == 0 ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()), bodySize,
              bodySize, 0)) {
        return failure(GetLastError(), deadline, Phase::connect);
      }
      if (!WinHttpReceiveResponse(req, nullptr)) return failure(GetLastError(), deadline);
      if (round == 2 || !answerProxy(req, proxy)) break;
    }
    return Status::success();
  }

  // The answer's body, decoded when the request offered codings, and what the coding saved.
  Status readAnswerBody(HINTERNET req, const Request& hop, detail::Deadline deadline,
                        Response& response) {
    const bool encoded =
        hop.headers.has("Accept-Encoding") && response.headers.has("Content-Encoding");
    std::optional<ContentDecoder> decoder;
    if (encoded) {
      Result<ContentDecoder> made =
          ContentDecoder::forEncodings(response.headers.values("Content-Encoding"));
      if (!made) return made.error();
      decoder.emplace(std::move(made.value()));
    }
    std::uint64_t wireBytes = 0;
    Result<std::string> received = readBody(req, deadline, response.headers, decoder, wireBytes);
    if (!received) return received.error();
    response.body = std::move(received.value());
    exchange_.encoding.clear();
    if (encoded) {
      exchange_.encoding = response.headers.get("Content-Encoding");
      exchange_.wireBytes = wireBytes;
      exchange_.decodedBytes = response.body.size();
    }
    return Status::success();
  }

  // The session that sends a request the way `choice` says: through the proxy the
  // environment names, or directly when no_proxy names the host; otherwise the automatic
  // session, where the system's settings, the user's Internet settings, PAC or
  // auto-detection decide. One session per proxy, opened when first needed.
  Result<HINTERNET> sessionFor(const ProxyChoice& choice) {
    if (choice.kind == ProxyChoice::Kind::system) return session_;
    std::wstring server;
    if (choice.kind == ProxyChoice::Kind::named) {
      const std::string& host = choice.proxy.host;
      const bool ipv6 = host.find(':') != std::string::npos;
      server =
          os::widen((ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(choice.proxy.port));
    }
    if (auto it = proxySessions_.find(server); it != proxySessions_.end()) return it->second;
    HINTERNET session = server.empty()
                            ? WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY,
                                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)
                            : WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, server.c_str(),
                                          WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr) return Error::plain(describeWinHttpError(GetLastError()));
    proxySessions_.emplace(server, session);
    return session;
  }

  // After a 407 from a proxy: gives it the user and password of the proxy URL, or else the
  // user's Windows logon (Negotiate or NTLM). Only ever for the proxy: an answer of the
  // server itself (401) is the command's result and is never answered with credentials.
  // Returns whether the request should be sent again.
  static bool answerProxy(HINTERNET req, const ProxyChoice& proxy) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(req, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX) ||
        status != 407) {
      return false;
    }
    DWORD supported = 0, first = 0, target = 0;
    if (!WinHttpQueryAuthSchemes(req, &supported, &first, &target) ||
        target != WINHTTP_AUTH_TARGET_PROXY) {
      return false;
    }
    const bool named = proxy.kind == ProxyChoice::Kind::named && proxy.proxy.user;
    DWORD scheme = 0;
    for (DWORD s : {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM,
                    WINHTTP_AUTH_SCHEME_DIGEST, WINHTTP_AUTH_SCHEME_BASIC}) {
      // A password is only sent where the user wrote one.
      const bool usable =
          named || s == WINHTTP_AUTH_SCHEME_NEGOTIATE || s == WINHTTP_AUTH_SCHEME_NTLM;
      if ((supported & s) != 0 && usable) {
        scheme = s;
        break;
      }
    }
    if (scheme == 0) return false;
    if (!named) {
      // The logon may go to this proxy: it asked, and the credentials are set for it alone.
      DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_LOW;
      WinHttpSetOption(req, WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon);
      return WinHttpSetCredentials(req, WINHTTP_AUTH_TARGET_PROXY, scheme, nullptr, nullptr,
                                   nullptr) != FALSE;
    }
    const std::wstring user = os::widen(*proxy.proxy.user);
    const std::wstring password = os::widen(proxy.proxy.password.value_or(""));
    return WinHttpSetCredentials(req, WINHTTP_AUTH_TARGET_PROXY, scheme, user.c_str(),
                                 password.c_str(), nullptr) != FALSE;
  }

  void noteConnection(HINTERNET req) {
    WINHTTP_REQUEST_STATS stats{};
    stats.ulIndex = 0;
    DWORD size = sizeof stats;
    // Whether a hop opened a connection is known only where WinHTTP keeps request statistics.
    if (!WinHttpQueryOption(req, WINHTTP_OPTION_REQUEST_STATS, &stats, &size)) {
      exchange_.newConnection.reset();
      return;
    }
    if (exchange_.newConnection &&
        (stats.ullFlags & WINHTTP_REQUEST_STAT_FLAG_FIRST_REQUEST) != 0) {
      exchange_.newConnection = true;
    }
  }

  Result<Response> readHead(HINTERNET req) const {
    DWORD size = 0;
    WinHttpQueryHeaders(req, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return Error::plain("no response head");
    std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(req, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                             raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
      return failure(GetLastError(), std::nullopt);
    }
    raw.resize(size / sizeof(wchar_t));
    const std::string head = os::narrowAnsi(raw);

    detail::ResponseHead parsed;
    std::size_t start = 0;
    while (start < head.size() && !parsed.complete()) {
      std::size_t end = head.find('\n', start);
      end = end == std::string::npos ? head.size() : end + 1;
      if (!parsed.feed(std::string_view(head).substr(start, end - start))) {
        return Error::plain(parsed.error());
      }
      start = end;
    }
    if (!parsed.complete()) return Error::plain("incomplete response head");
    Response response;
    response.status = parsed.status();
    response.statusText = parsed.statusText();
    response.headers = parsed.headers();
    return response;
  }

  static std::optional<std::uint64_t> announcedLength(const Headers& head) {
    const std::string length = head.get("Content-Length");
    if (length.empty() || length.size() > 19 ||
        length.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    return std::stoull(length);
  }

  // With a `decoder`, the body is undone from its codings as it arrives; its announced
  // length is then its size on the wire, and the limit counts decoded bytes.
  Result<std::string> readBody(HINTERNET req, detail::Deadline deadline, const Headers& head,
                               std::optional<ContentDecoder>& decoder,
                               std::uint64_t& wireBytes) const {
    BodyBuffer body(options_.maxBodyBytes);
    // An announced length sizes the body at once, and one beyond the limit ends it unread.
    if (const auto length = announcedLength(head); length && !decoder) {
      if (Status s = body.expect(*length); !s) return s.error();
    }
    const DecodedSink append = [&body](std::string_view bytes) { return body.append(bytes); };
    std::string buffer(65536, '\0');
    for (;;) {
      if (Status s = limitWaits(req, deadline); !s) return s.error();
      DWORD got = 0;
      if (!WinHttpReadData(req, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
        return failure(GetLastError(), deadline);
      }
      if (got == 0) break;
      wireBytes += got;
      const std::string_view bytes(buffer.data(), got);
      if (Status s = decoder ? decoder->feed(bytes, append) : body.append(bytes); !s) {
        return s.error();
      }
    }
    if (decoder) {
      if (Status s = decoder->finish(append); !s) return s.error();
    }
    return body.take();
  }

  const DoerOptions options_;
  HINTERNET session_ = nullptr;
  // Sessions for the environment's proxies by server ("host:port"; "" for none).
  std::map<std::wstring, HINTERNET> proxySessions_;
  Exchange exchange_;
};

}  // namespace

std::string_view acceptedEncodings() {
  // What content_decoding undoes in this build, as WinHTTP's own decompression offers it.
  return "gzip, deflate";
}

std::unique_ptr<Doer> newWinHttpDoer(const DoerOptions& options) {
  return std::make_unique<WinHttpDoer>(options);
}

std::unique_ptr<Doer> newDoer(const DoerOptions& options) {
  return newWinHttpDoer(options);
}

}  // namespace tolvane::http
