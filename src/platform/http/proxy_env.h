// The proxy for one request, chosen from the conventional environment variables the way the
// Linux program's HTTP library chooses it, for an HTTP client (WinHTTP) that reads none of
// them itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::http {

// Looks a variable up; nothing when it is unset. An empty value counts as unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

struct NamedProxy {
  std::string host;  // lower case, IPv6 without brackets
  int port = 0;
  std::optional<std::string> user;      // decoded; present when the URL held user-info
  std::optional<std::string> password;  // decoded
};

struct ProxyChoice {
  enum class Kind { system, direct, named };
  // system: no variable applies (the system's own settings decide); direct: a no_proxy
  // entry matches (past the system's proxy too); named: `proxy`.
  Kind kind = Kind::system;
  NamedProxy proxy;
};

// The proxy for a request to `scheme`://`host` (host without port, lower case, IPv6 without
// brackets). http uses http_proxy (lower case only: HTTP_PROXY can be set by a web server for
// a CGI program), https uses https_proxy then HTTPS_PROXY, either falls back to all_proxy
// then ALL_PROXY; no_proxy (then NO_PROXY) names hosts reached directly. Fails for a proxy
// URL that cannot be parsed or names a kind of proxy this client cannot speak to.
Result<ProxyChoice> proxyFromEnvironment(std::string_view scheme, std::string_view host,
                                         const EnvLookup& env);

// The secrets of the proxy variables that are set (any of http_proxy, HTTP_PROXY,
// https_proxy, HTTPS_PROXY, all_proxy and ALL_PROXY): each one's user-info as written, and
// its password as written and decoded. For the trace to mask.
std::vector<std::string> proxySecrets(const EnvLookup& env);

// `text` (an HTTP library's message) with every proxy variable's value shown without its
// user-info, and any user-info still left masked as "****".
std::string withoutProxyCredentials(std::string_view text, const EnvLookup& env);

// Whether `host` is named by a no_proxy list: "*" for every host; otherwise entries separated
// by commas or spaces, each a domain (a leading dot is optional, subdomains match), an IP
// address, or an IP address range in CIDR form.
bool noProxyMatches(std::string_view noProxy, std::string_view host);

}  // namespace tolvane::http
