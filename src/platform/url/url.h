// URLs as RFC 3986 references kept in their escaped form, so that escapes such as %2F
// survive parsing, resolution and writing byte for byte.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::url {

// Query component escaping: A-Z a-z 0-9 - . _ ~ stay, space becomes '+', every other byte
// becomes %XX (upper-case hex).
std::string escapeQueryComponent(std::string_view s);
// Path segment escaping: A-Z a-z 0-9 - . _ ~ $ & + : = @ stay, every other byte (space and
// '/' included) becomes %XX.
std::string escapePathSegment(std::string_view s);
// Decodes each %XX (hex digits of either case); a '%' not followed by two hex digits stays as
// written. With `plusIsSpace` (form rules) a '+' is a space.
std::string percentDecode(std::string_view s, bool plusIsSpace);
// Reverses query component escaping ('+' is a space). Absent when a '%' is not followed by
// two hex digits.
std::optional<std::string> unescapeQueryComponent(std::string_view s);

struct Url {
  std::string scheme;                   // lower case; empty for a relative reference
  bool hasAuthority = false;            // "//" was present
  std::optional<std::string> userinfo;  // raw, without the '@'
  std::string host;                     // raw host with ":port" when given; IPv6 in brackets
  std::string path;                     // escaped form
  std::string rawQuery;                 // without the '?'
  bool forceQuery = false;              // write '?' even when rawQuery is empty
  std::optional<std::string> fragment;  // raw, without the '#'

  bool hasQuery() const { return forceQuery || !rawQuery.empty(); }
  // Host without port and brackets, lower-cased.
  std::string hostname() const;
  // Port digits, or "" when none was given.
  std::string port() const;
  std::string toString() const;
  // toString() without the user-info: for messages, which must not reveal credentials.
  std::string redacted() const;
  bool operator==(const Url&) const = default;
};

// Parses an absolute URL or a relative reference. Errors read `parse "<text>": <reason>`.
// Bytes that may not appear in a path (space, non-ASCII, ...) are escaped; valid escapes
// are kept as written.
Result<Url> parse(std::string_view text);

// RFC 3986 section 5.2 resolution of `ref` against `base`, on the escaped forms.
Url resolveReference(const Url& base, const Url& ref);

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view path);

// The user-info of `text` (without its '@'), even when the text does not parse: also of a
// proxy written without its scheme, and of a password holding '/', '?' or '#'.
std::optional<std::string_view> userinfoOf(std::string_view text);

// `text` with its user-info removed (see userinfoOf).
std::string redact(std::string_view text);

// Query values by key; keys in ascending byte order, values in the order they came.
using QueryValues = std::map<std::string, std::vector<std::string>>;

// Splits at '&' and decodes each key=value pair (form rules, '+' is a space). Empty pairs
// and pairs that cannot be decoded are dropped.
QueryValues parseQuery(std::string_view rawQuery);

// Standard form encoding of all pairs: keys ascending, each key's values in order, both
// parts escaped with escapeQueryComponent, pairs joined by '&'.
std::string encodeFormSorted(const QueryValues& values);

}  // namespace tolvane::url
