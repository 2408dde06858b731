#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/http/body_buffer.h"
#include "platform/http/client_headers.h"
#include "platform/http/content_decoding.h"
#include "platform/http/exchange.h"
#include "platform/http/http.h"
#include "platform/http/proxy_env.h"
#include "platform/http/response_head.h"

namespace tolvane::http {

namespace {

using detail::Clock;

std::optional<std::string> environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == 0) return std::nullopt;
  return std::string(value);
}

// Threads that get here together wait until the first has finished the global setup.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  explicit Transfer(CURL* h, std::uint64_t maxBody) : handle(h), body(maxBody) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  CURL* handle;
  detail::ResponseHead head;
  BodyBuffer body;
  // The request's Accept-Encoding offered codings: the answer's are undone here, not by
  // libcurl, whose decoders take a stream cut short for a complete one.
  bool decoding = false;
  std::optional<ContentDecoder> decoder;
  DecodedSink appendDecoded = [this](std::string_view bytes) { return body.append(bytes); };
  bool bodyStarted = false;
  std::optional<Error> bodyError;
  // The idle limit: when bytes last moved, and whether the limit ended the exchange.
  std::chrono::milliseconds idleLimit{0};
  Clock::time_point lastActivity = Clock::now();
  curl_off_t lastSent = 0;
  bool idled = false;
};

std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t length = size * count;
  t->lastActivity = Clock::now();
  // Any count other than length makes libcurl abort; transfer then takes the reason from
  // head.error().
  return t->head.feed(std::string_view(data, length)) ? length : 0;
}

// Called by libcurl at least once a second while a request runs.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  auto* t = static_cast<Transfer*>(user);
  const auto now = Clock::now();
  // Received bytes reset the clock in onHeaderLine and onBodyData, so only the upload total has to
  // be watched here.
  if (sent != t->lastSent) {
    t->lastSent = sent;
    t->lastActivity = now;
  }
  // Checked only when libcurl calls, so a limit of 30 s can end the exchange up to about a second
  // late.
  if (t->idleLimit.count() > 0 && now - t->lastActivity >= t->idleLimit) {
    t->idled = true;
    return 1;  // makes libcurl abort the transfer
  }
  return 0;
}

std::size_t onBodyData(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t length = size * count;
  t->lastActivity = Clock::now();
  if (!t->bodyStarted) {
    t->bodyStarted = true;
    curl_off_t announced = -1;
    curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    const bool encoded = t->decoding && t->head.headers().has("Content-Encoding");
    if (encoded) {
      Result<ContentDecoder> decoder =
          ContentDecoder::forEncodings(t->head.headers().values("Content-Encoding"));
      if (!decoder) {
        t->bodyError = decoder.error();
        return 0;
      }
      t->decoder.emplace(std::move(decoder.value()));
    }
    // An encoded body's announced length is its size on the wire, not its decoded size.
    if (announced >= 0 && !encoded) {
      if (Status st = t->body.expect(static_cast<std::uint64_t>(announced)); !st) {
        t->bodyError = st.error();
        return 0;  // makes libcurl abort the transfer
      }
    }
  }
  const std::string_view bytes(data, length);
  Status st = t->decoder ? t->decoder->feed(bytes, t->appendDecoded) : t->body.append(bytes);
  if (!st) {
    t->bodyError = st.error();
    return 0;
  }
  return length;
}

// Owns a curl_slist. libcurl does not copy the list it is given, so this has to live until perform
// returns; copying is deleted because two owners would free the list twice.
class HeaderList {
 public:
  HeaderList() = default;
  ~HeaderList() { curl_slist_free_all(list_); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;

  bool append(const std::string& line) {
    // On failure the old list is untouched and stays in list_, so the destructor still frees it.
    curl_slist* grown = curl_slist_append(list_, line.c_str());
    if (grown == nullptr) return false;
    list_ = grown;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// Failures where the same request may well succeed a moment later.
bool isTransient(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2_STREAM:
      return true;
    // For example a host name that does not resolve, or a certificate that fails its check.
    default:
      return false;
  }
}

class CurlDoer final : public Doer {
 public:
  // curl_easy_init may return null; a constructor has no error value, so transfer reports it.
  explicit CurlDoer(const DoerOptions& options) : options_(options), handle_(curl_easy_init()) {}
  ~CurlDoer() override {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
  }
  CurlDoer(const CurlDoer&) = delete;
  CurlDoer& operator=(const CurlDoer&) = delete;

  Result<Response> Do(const Request& request) override {
    // Cleared once for the whole chain of redirects, so newConnection stays true when any hop had
    // to connect.
    exchange_ = Exchange{};
    return detail::followRedirects(
        request, options_, exchange_,
        [this](const Request& hop, detail::Deadline deadline) { return transfer(hop, deadline); });
  }

  std::optional<Exchange> lastExchange() const override { return exchange_; }

 private:
  // One exchange, no redirects followed. Errors carry only the reason.
  Result<Response> transfer(const Request& hop, detail::Deadline deadline) {
    if (handle_ == nullptr) return Error::plain("libcurl could not be initialised");
    if (Status s = detail::checkRequest(hop, options_); !s) return s.error();
    Result<long> timeoutMs = detail::millisecondsLeft(deadline, options_);
    if (!timeoutMs) return timeoutMs.error();

    CURL* h = handle_;
    curl_easy_reset(h);  // keeps the connection pool, forgets the previous request
    Transfer t(h, options_.maxBodyBytes);
    char errorText[CURL_ERROR_SIZE] = {};
    setConnection(t, hop, *timeoutMs, errorText);
    const bool sendsBody = setMethodAndBody(h, hop);
    HeaderList lines;
    if (Status st = setHeaders(t, hop, sendsBody, lines); !st) return st.error();

    CURLcode rc = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);  // errorText goes out of scope
    long connects = 0;
    if (curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects > 0) {
      exchange_.newConnection = true;
    }
    if (Status st = outcome(t, hop, rc, *timeoutMs, errorText); !st) return st.error();
    return response(t);
  }

  // Where to, how safely, how long, and the callbacks that fill `t`.
  void setConnection(Transfer& t, const Request& hop, long timeoutMs, char* errorText) const {
    CURL* h = t.handle;
    curl_easy_setopt(h, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, options_.httpsOnly ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // Do follows, to control credentials
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* caFile = std::getenv("SSL_CERT_FILE"); caFile != nullptr && *caFile != 0) {
      curl_easy_setopt(h, CURLOPT_CAINFO, caFile);
    }
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options_.connectTimeout.count()));
    if (options_.idleTimeout.count() > 0) {
      t.idleLimit = options_.idleTimeout;
      curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
      curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
      curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBodyData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  }

  // The method, and the body when one goes out; whether one does.
  static bool setMethodAndBody(CURL* h, const Request& hop) {
    const std::string method = hop.method.empty() ? "GET" : hop.method;
    // POST, PUT and PATCH announce an empty body rather than none, as servers expect.
    bool sendsBody =
        hop.body.has_value() || method == "POST" || method == "PUT" || method == "PATCH";
    if (method == "HEAD") {
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
      // libcurl reads the body during perform: point into `hop`, which outlives it.
      const char* data = hop.body ? hop.body->data() : "";
      std::size_t size = hop.body ? hop.body->size() : 0;
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, data);
      // libcurl copies the string of a custom request.
      if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return sendsBody;
  }

  // The request's header lines, into `lines`, which must outlive the perform.
  static Status setHeaders(Transfer& t, const Request& hop, bool sendsBody, HeaderList& lines) {
    CURL* h = t.handle;
    // The header goes out as the request spells it, among the others; libcurl is told of
    // the offer too but hands over the bytes as they came, for the decoder above.
    if (hop.headers.has("Accept-Encoding")) {
      t.decoding = true;
      curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, hop.headers.get("Accept-Encoding").c_str());
      curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    }
    bool listOk = true;
    for (const auto& [name, value] : hop.headers.all()) {
      // "Name;" is libcurl's way to send a header with an empty value.
      listOk &= lines.append(value.empty() ? name + ";" : name + ": " + value);
    }
    // Without these libcurl would add a form content type and a 100-continue wait.
    if (sendsBody && !hop.headers.has("Content-Type")) listOk &= lines.append("Content-Type:");
    if (!hop.headers.has("Expect")) listOk &= lines.append("Expect:");
    if (!listOk) return Error::plain("out of memory");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, lines.get());
    return Status::success();
  }

  // Why a performed exchange failed, in the order that names the first cause.
  Status outcome(Transfer& t, const Request& hop, CURLcode rc, long timeoutMs,
                 const char* errorText) const {
    CURL* h = t.handle;
    if (!t.head.error().empty()) return Error::plain(t.head.error());
    if (t.idled) {
      return Error::plain("the server sent nothing for " +
                          detail::durationText(options_.idleTimeout));
    }
    if (t.bodyError) return *t.bodyError;
    if (rc == CURLE_OPERATION_TIMEDOUT && timeoutMs == 0 && options_.connectTimeout.count() > 0) {
      curl_off_t connected = 0;
      curl_off_t secured = 0;
      curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connected);
      curl_easy_getinfo(h, CURLINFO_APPCONNECT_TIME_T, &secured);
      const bool https = hop.url.compare(0, 6, "https:") == 0;
      if (connected == 0 || (https && secured == 0)) {
        return Error::plain("no connection to the server within " +
                            detail::durationText(options_.connectTimeout));
      }
    }
    if (rc != CURLE_OK) {
      // libcurl quotes a proxy variable it cannot use as written, password and all.
      Error e = Error::plain(withoutProxyCredentials(
          errorText[0] != 0 ? errorText : curl_easy_strerror(rc), environment));
      e.transient = isTransient(rc);
      return e;
    }
    if (!t.head.complete()) return Error::plain("incomplete response head");
    if (t.decoder) {
      if (Status st = t.decoder->finish(t.appendDecoded); !st) return st.error();
    }
    return Status::success();
  }

  // The answer of a successful exchange, and what its coding saved.
  Result<Response> response(Transfer& t) {
    Response response;
    response.status = t.head.status();
    response.statusText = t.head.statusText();
    response.headers = t.head.headers();
    Result<std::string> body = t.body.take();
    if (!body) return body.error();
    response.body = std::move(body.value());
    exchange_.encoding.clear();
    if (t.decoding && response.headers.has("Content-Encoding")) {
      curl_off_t wire = 0;
      curl_easy_getinfo(t.handle, CURLINFO_SIZE_DOWNLOAD_T, &wire);
      exchange_.encoding = response.headers.get("Content-Encoding");
      exchange_.wireBytes = static_cast<std::uint64_t>(wire);
      exchange_.decodedBytes = response.body.size();
    }
    return response;
  }

  const DoerOptions options_;
  CURL* handle_;
  Exchange exchange_;
};

}  // namespace

// The list is built on first use and kept in a static, so the returned view stays valid. With zlib
// and Brotli but no zstd it is "gzip, deflate, br".
std::string_view acceptedEncodings() {
  // What this libcurl was built to decode, in the order of preference.
  static const std::string offered = [] {
    initCurlOnce();
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    std::string list;
    const auto offer = [&list](const char* name) {
      list += (list.empty() ? "" : ", ") + std::string(name);
    };
    if ((info->features & CURL_VERSION_LIBZ) != 0) {
      offer("gzip");
      offer("deflate");
    }
    if ((info->features & CURL_VERSION_BROTLI) != 0) offer("br");
    if ((info->features & CURL_VERSION_ZSTD) != 0) offer("zstd");
    return list;
  }();
  return offered;
}

std::unique_ptr<Doer> newCurlDoer(const DoerOptions& options) {
  // Must precede the constructor's curl_easy_init, which would otherwise do the global setup
  // itself, outside the once_flag.
  initCurlOnce();
  return std::make_unique<CurlDoer>(options);
}

std::unique_ptr<Doer> newDoer(const DoerOptions& options) {
  return newCurlDoer(options);
}

}  // namespace tolvane::http
