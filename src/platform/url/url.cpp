/*
 * Splits a URL into its parts, checks each of them, and writes the parts back as text. Parsing
 * peels pieces off in a fixed order: scheme, fragment, query, authority, and what remains is the
 * path. Writing runs the other way and adds small markers where a path could otherwise be read as
 * something else. User-info can be left out when writing, and a separate textual search finds it
 * even in text that does not parse, which is how parse errors quote their input.
 */
#include "platform/url/url.h"

#include <algorithm>
#include <cctype>

#include "platform/base/quote.h"
#include "platform/base/text.h"
#include "platform/url/url_chars.h"

namespace tolvane::url {

namespace {

bool isSchemeChar(unsigned char c) {
  return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
}

bool isValidScheme(std::string_view s) {
  return !s.empty() && isAlpha(static_cast<unsigned char>(s[0])) &&
         std::all_of(s.begin(), s.end(), [](char c) { return isSchemeChar(c); });
}

// The reason of a failed parse; the caller adds the `parse "<text>": ` prefix.
using Reason = std::optional<std::string>;

// Checks that every '%' starts a valid escape and that all other bytes are `allowed`.
template <typename Allowed>
Reason checkEscaped(std::string_view s, Allowed allowed, std::string_view what) {
  // A valid escape is stepped over whole, so its digits are not tested against the allowed set.
  // Near the end of the text substr shortens the quoted piece, so a trailing %4 is reported as
  // just that.
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      if (!isEscapeAt(s, i)) {
        return "invalid URL escape " + quote(s.substr(i, 3));
      }
      i += 2;
    } else if (!allowed(c)) {
      return "invalid character " + quote(s.substr(i, 1)) + " in " + std::string(what);
    }
  }
  return std::nullopt;
}

// Splits the host into a name and what follows it. For [::1]:8080 the brackets give ::1 and :8080,
// as the colons inside must not be taken for the port separator; without brackets the last colon
// divides them. An empty host passes.
Reason checkHost(std::string_view host) {
  std::string_view name = host;
  std::string_view rest;
  if (!host.empty() && host[0] == '[') {
    std::size_t close = host.find(']');
    if (close == std::string_view::npos) return std::string("missing ']' in host");
    name = host.substr(1, close - 1);
    rest = host.substr(close + 1);
    bool ipv6Char = std::all_of(name.begin(), name.end(), [](char c) {
      unsigned char u = static_cast<unsigned char>(c);
      return std::isxdigit(u) || c == ':' || c == '.' || c == '%' || isUnreserved(u);
    });
    if (!ipv6Char) return "invalid IPv6 host " + quote(host);
  } else {
    std::size_t colon = host.rfind(':');
    if (colon != std::string_view::npos) {
      name = host.substr(0, colon);
      rest = host.substr(colon);
    }
    Reason bad = checkEscaped(
        name, [](unsigned char c) { return isUnreserved(c) || isSubDelim(c); }, "host name");
    if (bad) return bad;
  }
  if (!rest.empty()) {
    // A lone colon passes as an empty port, because all_of is true for an empty range. Requiring
    // the colon first rejects text straight after the closing bracket, as in [::1]x.
    bool digits = rest[0] == ':' && std::all_of(rest.begin() + 1, rest.end(), [](char c) {
                    return isDigit(static_cast<unsigned char>(c));
                  });
    if (!digits) return "invalid port " + quote(rest) + " after host";
  }
  return std::nullopt;
}

// Escapes the bytes a path may not hold as they are (space, quotes, non-ASCII, ...),
// keeping valid escapes and every allowed byte exactly as written.
Result<std::string> normalisePath(std::string_view path) {
  // For example /a b%2f becomes /a%20b%2f: the space is escaped, while the existing escape keeps
  // its lower-case digit.
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c == '%') {
      if (!isEscapeAt(path, i)) {
        return Error::plain("invalid URL escape " + quote(path.substr(i, 3)));
      }
      out.append(path.substr(i, 3));
      i += 2;
    } else if (isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += escapeByte(c);
    }
  }
  return out;
}

Result<Url> parseParts(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return Error::plain("invalid control character in URL");
  }
  Url u;
  std::string_view rest = text;

  // A colon marks a scheme only if it comes before any slash, question mark or hash. So a/b:c has
  // none, while localhost:80 parses as scheme localhost with path 80. With an invalid scheme such
  // as 1a:b the text stays whole and meets the colon check further down.
  std::size_t stop = rest.find_first_of(":/?#");
  if (stop != std::string_view::npos && rest[stop] == ':') {
    if (stop == 0) return Error::plain("missing protocol scheme");
    if (isValidScheme(rest.substr(0, stop))) {
      u.scheme = asciiLowered(rest.substr(0, stop));
      rest.remove_prefix(stop + 1);
    }
  }

  // The fragment has to go before the query, since a question mark after the hash belongs to the
  // fragment: p?q#f?x has query q and fragment f?x.
  if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    u.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
    u.rawQuery = std::string(rest.substr(question + 1));
    // Tells p? from p, which both leave rawQuery empty.
    u.forceQuery = u.rawQuery.empty();
    rest = rest.substr(0, question);
  }

  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    // Query and fragment are already cut off, so only a slash can end the authority here. Without
    // one, the authority takes all the remaining text and the path is empty.
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    u.hasAuthority = true;
    // The last @ divides user-info from host, so any earlier one is checked as part of the
    // user-info.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      Reason bad = checkEscaped(
          userinfo, [](unsigned char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; },
          "user info");
      if (bad) return Error::plain(*bad);
      u.userinfo = std::string(userinfo);
      authority.remove_prefix(at + 1);
    }
    if (Reason bad = checkHost(authority)) return Error::plain(*bad);
    u.host = std::string(authority);
  } else if (u.scheme.empty()) {
    std::string_view firstSegment = rest.substr(0, rest.find('/'));
    if (firstSegment.find(':') != std::string_view::npos) {
      return Error::plain("first path segment in URL cannot contain colon");
    }
  }

  Result<std::string> path = normalisePath(rest);
  if (!path) return path.error();
  u.path = std::move(path.value());
  return u;
}

std::string authorityText(const Url& u, bool withUserinfo) {
  std::string out = "//";
  if (withUserinfo && u.userinfo) out += *u.userinfo + "@";
  out += u.host;
  return out;
}

// Works on parts that may have been set by hand as well as parsed, so it repairs combinations that
// would read back differently. Host h with path x is written //h/x, and a path a:b with neither
// scheme nor authority becomes ./a:b, since a would otherwise be taken for a scheme.
std::string write(const Url& u, bool withUserinfo) {
  std::string out;
  if (!u.scheme.empty()) out += u.scheme + ":";
  bool authority = u.hasAuthority || !u.host.empty() || u.userinfo;
  if (authority) {
    out += authorityText(u, withUserinfo);
    if (!u.path.empty() && u.path[0] != '/') out += '/';
  } else if (u.path.substr(0, 2) == "//") {
    out += "/.";  // keeps the path from being read as an authority
  } else if (u.scheme.empty()) {
    std::string_view firstSegment = std::string_view(u.path).substr(0, u.path.find('/'));
    if (firstSegment.find(':') != std::string_view::npos) out += "./";
  }
  out += u.path;
  if (u.hasQuery()) out += "?" + u.rawQuery;
  if (u.fragment) out += "#" + *u.fragment;
  return out;
}

}  // namespace

Result<Url> parse(std::string_view text) {
  Result<Url> u = parseParts(text);
  // The quoted text goes through redact, which works on the raw string because a failed parse
  // leaves no Url to write from.
  if (!u) return Error::plain("parse " + quote(redact(text)) + ": " + u.error().msg);
  return u;
}

// Lower-cased and without brackets or port: [::1]:80 gives ::1. When there is no colon, rfind
// returns npos and substr keeps the whole host.
std::string Url::hostname() const {
  std::string_view h = host;
  if (!h.empty() && h[0] == '[') {
    std::size_t close = h.find(']');
    return asciiLowered(h.substr(1, close == std::string_view::npos ? h.npos : close - 1));
  }
  return asciiLowered(h.substr(0, h.rfind(':')));
}

std::string Url::port() const {
  std::string_view h = host;
  std::size_t colon = h.rfind(':');
  if (colon == std::string_view::npos) return "";
  // The last colon of [::1] lies before the closing bracket, so it is part of the address and
  // there is no port.
  if (!h.empty() && h[0] == '[' && h.find(']') > colon) return "";
  return std::string(h.substr(colon + 1));
}

std::string Url::toString() const {
  return write(*this, true);
}

std::string Url::redacted() const {
  return write(*this, false);
}

// The result is a view into the given text, which must outlive it; redact also relies on this to
// compute positions. For u:p/w@h the first search stops at the slash and finds no @. The text
// after the colon is p, not a number, so the search goes on to the later @ and yields u:p/w. In
// h:80/x@y the digits mark a port, so the @ is left to the path and nothing is returned.
std::optional<std::string_view> userinfoOf(std::string_view text) {
  // The authority follows "//"; a text without one (a proxy written without its scheme)
  // may open with it.
  const std::size_t slashes = text.find("//");
  const std::size_t start = slashes == std::string_view::npos ? 0 : slashes + 2;
  std::size_t end = text.find_first_of("/?#", start);
  const auto lastAtBefore = [&](std::size_t limit) {
    const std::string_view part =
        text.substr(start, limit == text.npos ? text.npos : limit - start);
    const std::size_t at = part.rfind('@');
    return at == std::string_view::npos ? at : start + at;
  };
  std::size_t at = lastAtBefore(end);
  if (at == std::string_view::npos && end != std::string_view::npos) {
    // A password holding '/', '?' or '#' ends the authority early ("u:p/w@h"): text before
    // a ':' that is no port, then an '@' further on, is user-info all the same.
    const std::string_view head = text.substr(start, end - start);
    const std::size_t colon = head.find(':');
    const bool port = colon != std::string_view::npos &&
                      head.find_first_not_of("0123456789", colon + 1) == std::string_view::npos;
    const std::size_t later = text.find('@', end);
    // A head starting with a bracket is an IPv6 host, whose first colon is followed by more than
    // digits and would otherwise look like a password.
    if (colon != std::string_view::npos && !port && !head.starts_with("[") &&
        later != std::string_view::npos) {
      end = text.find_first_of("/?#", later);
      at = lastAtBefore(end);
    }
  }
  if (at == std::string_view::npos) return std::nullopt;
  return text.substr(start, at - start);
}

std::string redact(std::string_view text) {
  const std::optional<std::string_view> userinfo = userinfoOf(text);
  if (!userinfo) return std::string(text);
  const std::size_t start = static_cast<std::size_t>(userinfo->data() - text.data());
  std::string out(text.substr(0, start));
  out += text.substr(start + userinfo->size() + 1);  // and its '@'
  return out;
}

}  // namespace tolvane::url
