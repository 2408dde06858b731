// HTTP requests and responses as plain values, and the sender that turns one into the other.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::http {

// Header fields in the order they were set or received. Names are matched without regard
// to case; the spelling of the first `set`/`add` is kept for the wire.
class Headers {
 public:
  using Field = std::pair<std::string, std::string>;

  // Makes `value` the only value of `name`; it takes the place of the first old value.
  void set(std::string name, std::string value);
  // Appends one more value of `name` after all other fields.
  void add(std::string name, std::string value);
  // First value of `name`, or "" when there is none (use `has` to tell absent from empty).
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
  // Every value of `name`, in order.
  std::vector<std::string> values(std::string_view name) const;
  void remove(std::string_view name);

  const std::vector<Field>& all() const { return fields_; }
  bool empty() const { return fields_.empty(); }
  bool operator==(const Headers&) const = default;

 private:
  std::vector<Field> fields_;
};

struct Request {
  std::string method;  // "GET", "POST", "PUT", "DELETE", ...
  std::string url;     // absolute, in escaped form; sent as written
  Headers headers;
  std::optional<std::string> body;  // absent: no body at all
};

struct Response {
  int status = 0;
  // Status code and reason phrase, e.g. "404 Not Found": the phrase from the status line,
  // or the standard text for the code when the server sent none.
  std::string statusText;
  Headers headers;   // of the final response (after redirects)
  std::string body;  // read whole; a body cut off mid-way is an error of `Do`, not a response
};

// Sends one request and waits for the whole answer. Any HTTP status, 500 included, is a
// response; only transport failures are errors. Error texts never carry header values or
// the user-info part of a URL.
class Doer {
 public:
  virtual ~Doer() = default;
  virtual Result<Response> Do(const Request& request) = 0;

  // How the last `Do` went on the wire, for a trace; none when the doer cannot tell.
  struct Exchange {
    // At least one hop opened a connection of its own; unknown where the library keeps no
    // request statistics (WinHTTP under Wine).
    std::optional<bool> newConnection = false;
    int redirects = 0;
    // The final answer's body when it came encoded and was decoded: the Content-Encoding,
    // its bytes on the wire (none where the library does not tell) and decoded.
    std::string encoding;
    std::optional<std::uint64_t> wireBytes;
    std::uint64_t decodedBytes = 0;
  };
  virtual std::optional<Exchange> lastExchange() const { return std::nullopt; }
};

struct DoerOptions {
  // Limit for the whole exchange: connecting, sending, every redirect and the body.
  // Zero means no limit.
  std::chrono::milliseconds timeout{0};
  // Limit for connecting (TLS handshake included), for each connection made. Zero: none.
  std::chrono::milliseconds connectTimeout{0};
  // Limit for a pause in the exchange: once connected, a server that sends nothing for
  // this long ends the request. Zero: none.
  std::chrono::milliseconds idleTimeout{0};
  // Refuse anything but https, redirect targets included.
  bool httpsOnly = false;
  // A server that streams without end must not exhaust memory; body_limit.h has the
  // setting users choose.
  std::uint64_t maxBodyBytes = std::uint64_t{1} << 30;
};

// The platform's HTTP client: libcurl (below) on Linux, WinHTTP on Windows. Both verify
// certificates, follow redirects the same way (at most 10, through the program's own code)
// and keep the same time limit. A request with an Accept-Encoding header gets its answer's
// body decoded (client_headers.h names what each decodes); the body limit counts decoded
// bytes, while the headers stay as the server sent them.
std::unique_ptr<Doer> newDoer(const DoerOptions& options = {});

#ifdef _WIN32
// The program's HTTP client over WinHTTP. Certificates are verified against the Windows
// certificate store; proxies are the system's (as configured for the user, automatic
// discovery included). Redirects are followed by the program, not by WinHTTP, with the
// same rules as below; no cookies and no automatic logon are ever sent. One WinHTTP
// session serves every request made through the same doer.
std::unique_ptr<Doer> newWinHttpDoer(const DoerOptions& options = {});
#else
// The program's HTTP client over libcurl. Certificates are verified; the CA bundle named
// by $SSL_CERT_FILE is used when that variable is set. Proxies come from the usual
// environment variables. Connection refused or reset and the time limit are transient
// errors (Error::transient). Redirects are followed (at most 10); "Authorization" and cookies
// are not carried to another scheme, host or port. One connection pool serves every
// request made through the same doer.
std::unique_ptr<Doer> newCurlDoer(const DoerOptions& options = {});
#endif

// "Not Found" for 404; "" for a code with no standard text.
std::string_view standardStatusText(int status);

}  // namespace tolvane::http
