#include "platform/http/proxy_env.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

#include "platform/base/text.h"
#include "platform/url/url.h"

namespace tolvane::http {

namespace {

std::optional<std::string> firstSet(const EnvLookup& env,
                                    std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (std::optional<std::string> v = env(name); v && !v->empty()) return v;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> parseIpv4(std::string_view s) {
  std::uint32_t value = 0;
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    std::size_t start = i;
    unsigned part = 0;
    while (i < s.size() && i - start < 3 && std::isdigit(static_cast<unsigned char>(s[i]))) {
      part = part * 10 + static_cast<unsigned>(s[i] - '0');
      ++i;
    }
    if (i == start || part > 255) return std::nullopt;
    value = (value << 8) | part;
    ++parts;
    if (parts < 4) {
      if (i >= s.size() || s[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != s.size()) return std::nullopt;
  return value;
}

bool ipEntryMatches(std::string_view entry, std::string_view host) {
  const std::size_t slash = entry.find('/');
  if (slash == std::string_view::npos) return equalsIgnoringAsciiCase(entry, host);
  const std::optional<std::uint32_t> address = parseIpv4(host);
  const std::optional<std::uint32_t> network = parseIpv4(entry.substr(0, slash));
  const std::string_view bitsText = entry.substr(slash + 1);
  if (!address || !network || bitsText.empty() || bitsText.size() > 2) return false;
  unsigned bits = 0;
  for (char c : bitsText) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    bits = bits * 10 + static_cast<unsigned>(c - '0');
  }
  if (bits > 32) return false;
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (*address & mask) == (*network & mask);
}

bool nameEntryMatches(std::string_view entry, std::string_view host) {
  if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (entry.empty()) return false;
  const std::string e = asciiLowered(entry);
  const std::string h = asciiLowered(host);
  if (h == e) return true;
  return h.size() > e.size() && h.compare(h.size() - e.size(), e.size(), e) == 0 &&
         h[h.size() - e.size() - 1] == '.';
}

bool isIpAddress(std::string_view host) {
  return parseIpv4(host).has_value() || host.find(':') != std::string_view::npos;
}

Result<NamedProxy> parseProxy(const std::string& text) {
  // A proxy written without a scheme is an HTTP proxy.
  const std::string withScheme = text.find("://") == std::string::npos ? "http://" + text : text;
  Result<url::Url> u = url::parse(withScheme);
  const std::string shown = url::redact(text);
  if (!u || !u->hasAuthority || u->hostname().empty()) {
    return Error::plain("invalid proxy URL \"" + shown + "\"");
  }
  if (u->scheme != "http") {
    return Error::plain("proxy \"" + shown + "\": only http:// proxies can be used on Windows");
  }
  NamedProxy proxy;
  const std::string portText = u->port();
  proxy.host = u->hostname();
  // Without a port, the same default the Linux program's HTTP library uses.
  proxy.port = 1080;
  if (!portText.empty()) {
    if (portText.size() > 5 || std::stoi(portText) > 65535 || std::stoi(portText) == 0) {
      return Error::plain("invalid proxy URL \"" + shown + "\"");
    }
    proxy.port = std::stoi(portText);
  }
  // The user-info is written escaped ("%40" for an '@' in a password).
  if (u->userinfo) {
    const std::size_t colon = u->userinfo->find(':');
    proxy.user = url::percentDecode(u->userinfo->substr(0, colon), false);
    proxy.password = colon == std::string::npos
                         ? std::string()
                         : url::percentDecode(u->userinfo->substr(colon + 1), false);
  }
  return proxy;
}

constexpr std::array<const char*, 6> kProxyVariables = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                        "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::vector<std::string> proxySecrets(const EnvLookup& env) {
  std::vector<std::string> secrets;
  for (const char* name : kProxyVariables) {
    const std::optional<std::string> value = env(name);
    if (!value) continue;
    const std::optional<std::string_view> userinfo = url::userinfoOf(*value);
    if (!userinfo || userinfo->empty()) continue;
    secrets.emplace_back(*userinfo);
    if (const std::size_t colon = userinfo->find(':'); colon != std::string_view::npos) {
      const std::string_view password = userinfo->substr(colon + 1);
      secrets.emplace_back(password);
      if (std::string decoded = url::percentDecode(password, false); decoded != password) {
        secrets.push_back(std::move(decoded));
      }
    }
  }
  return secrets;
}

std::string withoutProxyCredentials(std::string_view text, const EnvLookup& env) {
  std::string shown(text);
  for (const char* name : kProxyVariables) {
    const std::optional<std::string> value = env(name);
    if (!value) continue;
    const std::optional<std::string_view> userinfo = url::userinfoOf(*value);
    if (!userinfo || userinfo->empty()) continue;
    replaceAll(shown, *value, url::redact(*value));
    replaceAll(shown, *userinfo, "****");
  }
  return shown;
}

bool noProxyMatches(std::string_view noProxy, std::string_view host) {
  if (noProxy == "*") return true;
  const bool ip = isIpAddress(host);
  std::size_t i = 0;
  while (i < noProxy.size()) {
    const std::size_t end = noProxy.find_first_of(", \t", i);
    const std::string_view entry =
        noProxy.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    i = end == std::string_view::npos ? noProxy.size() : end + 1;
    if (entry.empty()) continue;
    std::string_view bare = entry;
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
      bare = bare.substr(1, bare.size() - 2);
    }
    if (ip ? ipEntryMatches(bare, host) : nameEntryMatches(bare, host)) return true;
  }
  return false;
}

Result<ProxyChoice> proxyFromEnvironment(std::string_view scheme, std::string_view host,
                                         const EnvLookup& env) {
  ProxyChoice choice;
  // A host no_proxy names is reached directly, past the system's proxy as well.
  if (std::optional<std::string> no = firstSet(env, {"no_proxy", "NO_PROXY"});
      no && noProxyMatches(*no, host)) {
    choice.kind = ProxyChoice::Kind::direct;
    return choice;
  }
  std::optional<std::string> text = scheme == "https"
                                        ? firstSet(env, {"https_proxy", "HTTPS_PROXY"})
                                        : firstSet(env, {"http_proxy"});
  if (!text) text = firstSet(env, {"all_proxy", "ALL_PROXY"});
  if (!text) return choice;
  Result<NamedProxy> proxy = parseProxy(*text);
  if (!proxy) return proxy.error();
  choice.kind = ProxyChoice::Kind::named;
  choice.proxy = std::move(proxy.value());
  return choice;
}

}  // namespace tolvane::http
