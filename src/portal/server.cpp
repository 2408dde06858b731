#include "portal/server.h"

#include <gnutls/gnutls.h>
#include <microhttpd.h>
#include <netdb.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/url/url.h"
#include "portal/api_description.h"
#include "portal/body_coding.h"

namespace tolvane::portal {

// The front stands on libmicrohttpd: it reads request lines, heads and bodies (chunked or
// not), keeps connections alive, answers Expect: 100-continue and enforces the memory,
// connection-count and inactivity limits, all driven by events on a couple of threads, so a
// slow or idle client costs a connection slot and a little memory, never a thread. What the
// portal adds: the head checks and the key on the head (before any body byte is read), the
// decoding and counting of bodies, the budget of bodies in flight, the compression of
// answers, and the head deadline, which the library does not have.

namespace {

using Clock = std::chrono::steady_clock;

// Whether `text` at `at` spells the key, each character raw or as %XX (either case of
// hex); the length of that spelling, or 0.
std::size_t keyAt(const std::string& text, std::size_t at, const std::string& key) {
  std::size_t i = at;
  for (const char want : key) {
    if (i >= text.size()) return 0;
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      if (static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)) != want) return 0;
      i += 3;
    } else if (text[i] == want) {
      ++i;
    } else {
      return 0;
    }
  }
  return i - at;
}

std::string masked(const std::string& text, const std::string& key) {
  if (key.empty()) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = keyAt(text, i, key); n > 0) {
      out += "***";
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The query of the request target, decoded pair by pair: only the target's, so a body never
// passes for filters.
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
    out.emplace_back(
        url::percentDecode(pair.substr(0, eq), true),
        eq == pair.npos ? std::string() : url::percentDecode(pair.substr(eq + 1), true));
  }
  return out;
}

// A client connection as the front keeps it beside the library: where its head deadline
// stands, and the target of its current request.
struct Link {
  int fd = -1;
  void* tls = nullptr;  // the GnuTLS session, on HTTPS
  Clock::time_point headSince = Clock::now();
  bool inHead = true;     // waiting for a request head, or for the rest of one
  bool timedOut = false;  // answered 408 by the deadline watch: the connection is ending
  bool busy = false;      // opened past kConnections: its request is answered 503
  std::string target;     // the current request's target, as sent
  Clock::time_point requestStart = Clock::now();
};

// One request between its head and its answer.
struct Exchange {
  std::string method;  // as sent
  std::string target;
  Clock::time_point start;
  Request request;
  std::unique_ptr<BodyReader> body;
  std::size_t reserved = 0;  // bytes of the bodies-in-flight budget this body holds
  bool gzip = false;         // the client takes a gzip-compressed answer
  // An answer decided on the head of a request without a body: it goes out once the library
  // has the whole request, so the connection stays open for the next one.
  std::optional<Response> decided;
  bool describe = false;  // the decided answer is the API description
  bool refused = false;   // refused while its body arrived: the rest is dropped
  std::size_t dropped = 0;
  Link* link = nullptr;
};

constexpr const char* kBusy = "The portal serves too many connections; try again";

std::string headerOf(MHD_Connection* c, const char* name) {
  const char* v = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
  return v == nullptr ? std::string() : std::string(v);
}

std::optional<std::size_t> contentLength(MHD_Connection* c) {
  const char* v = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if (v == nullptr) return std::nullopt;
  std::size_t n = 0;
  for (const char* p = v; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    if (n > (std::numeric_limits<std::size_t>::max() - 9) / 10) {
      return std::numeric_limits<std::size_t>::max();
    }
    n = n * 10 + static_cast<std::size_t>(*p - '0');
  }
  return n;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
  return out;
}

// The methods a path takes as an Allow header names them: HEAD wherever GET is, and OPTIONS.
std::string allowOf(std::vector<std::string> methods) {
  if (std::find(methods.begin(), methods.end(), "GET") != methods.end()) methods.push_back("HEAD");
  methods.push_back("OPTIONS");
  return joined(methods);
}

class Front {
 public:
  Front(Portal& portal, const ServeOptions& options)
      : portal_(portal), options_(options), key_(portal.apiKey()) {}

  static MHD_Result onRequest(void* cls, MHD_Connection* c, const char*, const char* method,
                              const char*, const char* upload, std::size_t* uploadSize,
                              void** context) {
    return static_cast<Front*>(cls)->request(c, method, upload, uploadSize, context);
  }

  static void onConnection(void* cls, MHD_Connection* c, void** socketContext,
                           MHD_ConnectionNotificationCode code) {
    static_cast<Front*>(cls)->connection(c, socketContext, code);
  }

  static void* onRequestLine(void* cls, const char* uri, MHD_Connection* c) {
    Front& f = *static_cast<Front*>(cls);
    if (Link* l = linkOf(c)) {
      std::lock_guard<std::mutex> lock(f.mu_);
      l->target = uri;
      l->requestStart = Clock::now();
    }
    return nullptr;
  }

  static void onCompleted(void* cls, MHD_Connection* c, void** context,
                          MHD_RequestTerminationCode) {
    Front& f = *static_cast<Front*>(cls);
    auto* ex = static_cast<Exchange*>(*context);
    if (ex != nullptr) {
      f.inFlight_ -= ex->reserved;
      delete ex;
      *context = nullptr;
    }
    if (Link* l = linkOf(c)) {
      // The next request's head is timed from here.
      std::lock_guard<std::mutex> lock(f.mu_);
      l->inHead = true;
      l->headSince = Clock::now();
    }
  }

  static void onLibraryError(void* cls, const char* format, va_list args) {
    if (!static_cast<Front*>(cls)->options_.log) return;
    std::string line = "tolvane-portal: ";
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    line += text;
    if (line.back() != '\n') line += '\n';
    std::fputs(line.c_str(), stderr);
  }

  // Runs until stopWatch(): every kHeadCheck, a connection whose head is late gets 408.
  void watchHeads() {
    std::unique_lock<std::mutex> lock(mu_);
    while (!stopping_) {
      wake_.wait_for(lock, limits::kHeadCheck);
      const auto now = Clock::now();
      for (Link* l : links_) {
        if (l->inHead && !l->timedOut && now - l->headSince >= limits::kHeadTime) timeOut(*l);
      }
    }
  }

  void stopWatch() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    wake_.notify_all();
  }

 private:
  static Link* linkOf(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info == nullptr ? nullptr : static_cast<Link*>(info->socket_context);
  }

  void connection(MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code) {
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* l = new Link;
      if (const auto* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD)) {
        l->fd = fd->connect_fd;
      }
      if (const auto* tls = MHD_get_connection_info(c, MHD_CONNECTION_INFO_GNUTLS_SESSION)) {
        l->tls = tls->tls_session;
      }
      std::lock_guard<std::mutex> lock(mu_);
      l->busy = links_.size() >= limits::kConnections;
      links_.insert(l);
      *socketContext = l;
      return;
    }
    auto* l = static_cast<Link*>(*socketContext);
    if (l == nullptr) return;
    // Under the lock the watch writes with: the socket stays open until the library has
    // heard back from here.
    std::lock_guard<std::mutex> lock(mu_);
    links_.erase(l);
    delete l;
    *socketContext = nullptr;
  }

  // The library has no deadline for a whole head, only for inactivity, so the answer is
  // written here (the connection's thread is only reading while its head is awaited), and
  // both directions are shut, which the library sees as the client's end. On a TLS
  // connection still in its handshake GnuTLS refuses the write: it is shut without an answer.
  void timeOut(Link& l) {
    l.timedOut = true;
    const std::string message = "The request head did not arrive within " +
                                std::to_string(limits::kHeadTime.count()) + " seconds";
    writeRaw(l, Portal::error(408, "request_timeout", message));
    ::shutdown(l.fd, SHUT_RDWR);
    if (options_.log) std::fprintf(stderr, "- - 408: %s\n", message.c_str());
  }

  // A fixed answer that closes the connection, written past the library (see its callers),
  // then the sending side shut.
  static void writeRaw(const Link& l, const Response& r) {
    const std::string raw =
        "HTTP/1.1 " + std::to_string(r.status) + " " +
        MHD_get_reason_phrase_for(static_cast<unsigned>(r.status)) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(r.body.size()) +
        "\r\nConnection: close\r\n\r\n" + r.body;
    if (l.tls == nullptr) {
      [[maybe_unused]] const auto sent =
          ::send(l.fd, raw.data(), raw.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } else {
      gnutls_record_send(static_cast<gnutls_session_t>(l.tls), raw.data(), raw.size());
    }
    ::shutdown(l.fd, SHUT_WR);
  }

  MHD_Result request(MHD_Connection* c, const char* method, const char* upload,
                     std::size_t* uploadSize, void** context) {
    auto* ex = static_cast<Exchange*>(*context);
    if (ex == nullptr) {
      Link* l = linkOf(c);
      if (l == nullptr) return MHD_NO;
      ex = new Exchange;
      *context = ex;
      ex->method = method;
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (l->timedOut) return MHD_NO;
        l->inHead = false;
        ex->target = l->target;
        ex->link = l;
        ex->start = l->requestStart;
      }
      return begin(c, *l, *ex);
    }
    if (ex->body == nullptr) {
      // A request without a body, answered on its head.
      *uploadSize = 0;
      if (ex->describe) return describe(c, *ex);
      return answer(c, *ex, *ex->decided, false);
    }
    if (ex->refused) {
      ex->dropped += *uploadSize;
      const bool more = *uploadSize > 0 && ex->dropped <= limits::kLingerBytes;
      *uploadSize = 0;
      // The body's end, or enough of it dropped: close.
      return more ? MHD_YES : MHD_NO;
    }
    if (*uploadSize > 0) {
      const std::size_t had = ex->body->size();
      const auto fed = ex->body->feed(std::string_view(upload, *uploadSize));
      *uploadSize = 0;
      if (fed == BodyReader::Fed::kTooLarge) return refuseMidBody(*ex, tooLarge());
      if (fed == BodyReader::Fed::kBroken) return refuseMidBody(*ex, unreadable(400));
      if (!reserve(*ex, ex->body->size() - had)) {
        return refuseMidBody(*ex, Portal::error(503, "busy", kBusy));
      }
      return MHD_YES;
    }
    if (ex->body->finish() != BodyReader::Fed::kOk) return answer(c, *ex, unreadable(400), true);
    ex->request.body = ex->body->take();
    return answer(c, *ex, portal_.handle(ex->request), false);
  }

  // The head is whole: everything that needs no body is decided here, before a body byte
  // is read.
  MHD_Result begin(MHD_Connection* c, const Link& l, Exchange& ex) {
    const std::string path = ex.target.substr(0, ex.target.find('?'));
    if (l.busy) return refuse(c, ex, 503, "busy", kBusy);
    const auto* head = MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    const int lines = MHD_get_connection_values(c, MHD_HEADER_KIND, nullptr, nullptr);
    if ((head != nullptr && head->header_size > limits::kHeadBytes) ||
        lines > static_cast<int>(limits::kHeaderLines)) {
      return refuse(c, ex, 431, "header_too_large",
                    "The request head is larger than the portal takes (" +
                        std::to_string(limits::kHeadBytes) + " bytes, " +
                        std::to_string(limits::kHeaderLines) + " header lines)");
    }
    ex.gzip = offersGzip(headerOf(c, MHD_HTTP_HEADER_ACCEPT_ENCODING));
    if (isDescriptionRequest(ex.method, ex.target)) {
      if (carriesBody(c)) return describe(c, ex);
      ex.describe = true;
      return MHD_YES;
    }
    const std::vector<std::string> methods = Portal::methodsAt(path);
    // HEAD is GET without the body, which the library leaves out.
    const std::string method = ex.method == "HEAD" ? "GET" : ex.method;
    Request& r = ex.request;
    r.method = method;
    r.path = path;
    r.query = queryOf(ex.target);
    r.authorization = headerOf(c, MHD_HTTP_HEADER_AUTHORIZATION);
    if (method == "OPTIONS" && !methods.empty()) {
      return decide(c, ex, Response{204, "", {{"Allow", allowOf(methods)}}});
    }
    if (auto refused = portal_.refusal(r.authorization)) {
      refused->headers.emplace_back("WWW-Authenticate", "Bearer");
      return decide(c, ex, *refused);
    }
    if (std::find(methods.begin(), methods.end(), method) == methods.end()) {
      // The portal's own 404 or 405, without the body.
      Response unknown = portal_.handle(r);
      if (!methods.empty()) unknown.headers.emplace_back("Allow", allowOf(methods));
      return decide(c, ex, unknown);
    }
    if (headerOf(c, MHD_HTTP_HEADER_CONTENT_TYPE).rfind("multipart/form-data", 0) == 0) {
      return answer(c, ex, Portal::error(415, "body_invalid", "The portal takes JSON bodies only"),
                    true);
    }
    const auto coding = bodyCodingOf(headerOf(c, MHD_HTTP_HEADER_CONTENT_ENCODING));
    if (!coding) return answer(c, ex, unreadable(415), true);
    if (contentLength(c).value_or(0) > options_.maxBody) return answer(c, ex, tooLarge(), true);
    ex.body = std::make_unique<BodyReader>(*coding, options_.maxBody);
    // Nothing queued: the library reads the body (after a 100 Continue, if asked for one).
    return MHD_YES;
  }

  static bool carriesBody(MHD_Connection* c) {
    return MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) !=
               nullptr ||
           contentLength(c).value_or(0) > 0;
  }

  // An answer on the head alone: at once, closing the connection, when a body follows (it is
  // never read); otherwise once the library has the request.
  MHD_Result decide(MHD_Connection* c, Exchange& ex, Response r) {
    if (carriesBody(c)) return answer(c, ex, r, true);
    ex.decided = std::move(r);
    return MHD_YES;
  }

  MHD_Result describe(MHD_Connection* c, Exchange& ex) {
    const std::string_view text = apiDescription();
    MHD_Response* res = MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()),
                                                        MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(res, MHD_HTTP_HEADER_CONTENT_TYPE, "application/yaml");
    const MHD_Result queued = MHD_queue_response(c, 200, res);
    MHD_destroy_response(res);
    logAnswer(ex, 200, text.size());
    return queued;
  }

  bool reserve(Exchange& ex, std::size_t more) {
    std::size_t now = inFlight_.load();
    do {
      if (now + more > limits::kBodiesInFlight) return false;
    } while (!inFlight_.compare_exchange_weak(now, now + more));
    ex.reserved += more;
    return true;
  }

  static Response tooLarge() {
    return Portal::error(413, "body_too_large", "The body is larger than the portal takes");
  }
  static Response unreadable(int status) {
    return Portal::error(status, "bad_request", "The request body could not be read");
  }

  // A refusal with its own log line, as for the limits of the connection itself.
  MHD_Result refuse(MHD_Connection* c, Exchange& ex, int status, const char* reason,
                    const std::string& message) {
    if (options_.log) std::fprintf(stderr, "- - %d: %s\n", status, message.c_str());
    return queue(c, ex, Portal::error(status, reason, message), true);
  }

  // An answer while the body is still arriving. The library queues answers only before the
  // body or after it, so this fixed one is written here, on the connection's own thread
  // (which is only reading), and the sending side is shut. The rest of the body is read and
  // dropped, up to kLingerBytes, before closing: closing with bytes unread resets the
  // connection and can destroy the answer before the client reads it.
  MHD_Result refuseMidBody(Exchange& ex, const Response& r) {
    ex.refused = true;
    logAnswer(ex, r.status, r.body.size());
    writeRaw(*ex.link, r);
    return MHD_YES;
  }

  MHD_Result answer(MHD_Connection* c, Exchange& ex, const Response& r, bool close) {
    const MHD_Result queued = queue(c, ex, r, close);
    logAnswer(ex, r.status, r.status == 204 ? 0 : r.body.size());
    return queued;
  }

  MHD_Result queue(MHD_Connection* c, const Exchange& ex, const Response& r, bool close) {
    std::string compressed;
    const bool hasBody = r.status != 204;
    std::string_view body = hasBody ? std::string_view(r.body) : std::string_view();
    if (ex.gzip && !body.empty()) {
      compressed = gzipped(body);
      if (!compressed.empty()) body = compressed;
    }
    MHD_Response* res = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                        MHD_RESPMEM_MUST_COPY);
    if (res == nullptr) return MHD_NO;
    if (hasBody) MHD_add_response_header(res, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
    if (!compressed.empty()) MHD_add_response_header(res, MHD_HTTP_HEADER_CONTENT_ENCODING, "gzip");
    for (const auto& [name, value] : r.headers) {
      MHD_add_response_header(res, name.c_str(), value.c_str());
    }
    if (close) MHD_add_response_header(res, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(r.status), res);
    MHD_destroy_response(res);
    return queued;
  }

  void logAnswer(const Exchange& ex, int status, std::size_t bytes) const {
    if (!options_.log) return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - ex.start).count();
    std::fprintf(stderr, "%s %s %d %zuB %.2fms\n", logTarget(ex.method, "").c_str(),
                 logTarget(ex.target, key_).c_str(), status, bytes, ms);
  }

  Portal& portal_;
  const ServeOptions& options_;
  const std::string key_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::set<Link*> links_;
  std::atomic<std::size_t> inFlight_{0};
};

std::optional<std::string> fileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Whether GnuTLS takes this certificate and key, so that a bad pair is named as such.
bool usableTls(const std::string& cert, const std::string& key) {
  gnutls_certificate_credentials_t creds;
  if (gnutls_certificate_allocate_credentials(&creds) != GNUTLS_E_SUCCESS) return false;
  const gnutls_datum_t c{reinterpret_cast<unsigned char*>(const_cast<char*>(cert.data())),
                         static_cast<unsigned>(cert.size())};
  const gnutls_datum_t k{reinterpret_cast<unsigned char*>(const_cast<char*>(key.data())),
                         static_cast<unsigned>(key.size())};
  const int rc = gnutls_certificate_set_x509_key_mem(creds, &c, &k, GNUTLS_X509_FMT_PEM);
  gnutls_certificate_free_credentials(creds);
  return rc >= 0;
}

// TLS 1.2 and 1.3 only, with GnuTLS's normal choice of ciphers.
constexpr const char* kTlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

}  // namespace

std::string logTarget(const std::string& target, const std::string& key) {
  constexpr std::size_t kMax = 300;
  std::string shown = masked(target, key);
  if (shown.size() > kMax) shown = shown.substr(0, kMax) + "...";
  for (auto& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

void blockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Status serve(Portal& portal, const ServeOptions& options,
             const std::function<void(const std::string& baseUrl)>& listening) {
  const bool tls = !options.tlsCert.empty() || !options.tlsKey.empty();
  std::string cert, key;
  if (tls) {
    auto c = fileText(options.tlsCert);
    auto k = fileText(options.tlsKey);
    if (!c || !k || !usableTls(*c, *k)) {
      return Error::plain("cannot use the certificate " + options.tlsCert + " and key " +
                          options.tlsKey);
    }
    cert = std::move(*c);
    key = std::move(*k);
  }
  const std::string where = options.host + ":" + std::to_string(options.port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(options.host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return Error::plain("cannot listen on " + options.host);
  }
  sockaddr_storage addr{};
  std::memcpy(&addr, found->ai_addr, found->ai_addrlen);
  const bool v6 = found->ai_family == AF_INET6;
  freeaddrinfo(found);
  const auto port = htons(static_cast<std::uint16_t>(options.port));
  if (v6) {
    reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port = port;
  } else {
    reinterpret_cast<sockaddr_in*>(&addr)->sin_port = port;
  }

  Front front(portal, options);
  MHD_OptionItem tlsOptions[] = {
      {MHD_OPTION_HTTPS_MEM_CERT, 0, cert.data()},
      {MHD_OPTION_HTTPS_MEM_KEY, 0, key.data()},
      {MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(kTlsPriorities)},
      {MHD_OPTION_END, 0, nullptr},
  };
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG;
  if (v6) flags |= MHD_USE_IPv6;
  if (tls) flags |= MHD_USE_TLS;
  MHD_Daemon* daemon = MHD_start_daemon(
      flags, static_cast<std::uint16_t>(options.port), nullptr, nullptr, &Front::onRequest, &front,
      // First, so that every message of the library goes through it.
      MHD_OPTION_EXTERNAL_LOGGER, &Front::onLibraryError, &front, MHD_OPTION_SOCK_ADDR,
      reinterpret_cast<sockaddr*>(&addr), MHD_OPTION_CONNECTION_LIMIT,
      static_cast<unsigned>(limits::kConnections + limits::kBusyAnswered),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits::kConnectionMemory, MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(limits::kIdle.count()), MHD_OPTION_LISTEN_BACKLOG_SIZE,
      limits::kBacklog, MHD_OPTION_THREAD_POOL_SIZE, limits::kThreads, MHD_OPTION_NOTIFY_CONNECTION,
      &Front::onConnection, &front, MHD_OPTION_NOTIFY_COMPLETED, &Front::onCompleted, &front,
      MHD_OPTION_URI_LOG_CALLBACK, &Front::onRequestLine, &front, MHD_OPTION_SIGPIPE_HANDLED_BY_APP,
      1, MHD_OPTION_ARRAY, tls ? tlsOptions : tlsOptions + 3, MHD_OPTION_END);
  if (daemon == nullptr) {
    return Error::plain("cannot listen on " + (options.port == 0 ? options.host : where));
  }
  const auto* bound = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
  const int actual = bound != nullptr ? bound->port : options.port;
  std::thread watch([&front] { front.watchHeads(); });
  const std::string host =
      options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  listening(std::string(tls ? "https" : "http") + "://" + host + ":" + std::to_string(actual));

  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  int sig = 0;
  sigwait(&set, &sig);
  front.stopWatch();
  watch.join();
  MHD_stop_daemon(daemon);
  return Status::success();
}

}  // namespace tolvane::portal
