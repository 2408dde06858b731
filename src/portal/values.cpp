/*
 * Turns request text into typed column values and stored column values back into JSON. filterValue
 * picks a parser by column kind and relies on storedTime and parseInteger, so a time filter takes
 * the same text form the column holds. Text that does not fit gives an empty optional with no
 * reason attached. The functions keep no state between calls.
 */
#include "portal/values.h"

#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/json/utf8.h"
#include "platform/time/rfc3339.h"

namespace tolvane::portal {

std::optional<std::string> storedTime(std::string_view text) {
  // RFC 3339 allows a lower-case separator and zone letter; no other letter has a place.
  std::string upper(text);
  for (auto& c : upper) {
    if (c == 't' || c == 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  auto t = time::parseRFC3339(upper);
  if (!t) return std::nullopt;
  // Only the seconds go on, so offset and fraction vanish: "2026-03-01T14:00:00.5+02:00" becomes
  // "2026-03-01T12:00:00Z".
  return formatEpoch(t->seconds);
}

std::string formatEpoch(std::int64_t seconds) {
  return time::formatRFC3339(time::Time{seconds, 0, 0});
}

std::optional<std::int64_t> epochSeconds(std::string_view stored) {
  auto t = time::parseRFC3339(stored);
  if (!t) return std::nullopt;
  return t->seconds;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
  std::int64_t n = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, n);
  // from_chars stops at the first character it cannot use, so "12a" leaves p short of end. It
  // takes a minus sign, but no plus sign or leading space.
  if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
  return n;
}

std::optional<SqlValue> filterValue(ColumnKind kind, std::string_view text) {
  switch (kind) {
    case ColumnKind::kText:
      return SqlValue(std::string(text));
    case ColumnKind::kInt:
      if (auto n = parseInteger(text)) return SqlValue(*n);
      return std::nullopt;
    case ColumnKind::kReal: {
      // Integers past the 64-bit range fail here and go on to strtod, as do fractions and
      // exponents.
      if (auto n = parseInteger(text)) return SqlValue(static_cast<double>(*n));
      std::string copy(text);
      char* end = nullptr;
      const double d = std::strtod(copy.c_str(), &end);
      // Stopping before the end means trailing text; the finite check refuses "inf", "nan" and
      // overflow such as "1e999".
      if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(d))
        return std::nullopt;
      return SqlValue(d);
    }
    case ColumnKind::kBool: {
      const std::string copy(text);
      if (copy == "1" || strcasecmp(copy.c_str(), "true") == 0) return SqlValue(std::int64_t{1});
      if (copy == "0" || strcasecmp(copy.c_str(), "false") == 0) return SqlValue(std::int64_t{0});
      return std::nullopt;
    }
    case ColumnKind::kTime:
      if (auto t = storedTime(text)) return SqlValue(*t);
      return std::nullopt;
    case ColumnKind::kJson:
      return std::nullopt;
  }
  return std::nullopt;
}

json::Value jsonOf(ColumnKind kind, const SqlValue& v) {
  if (std::holds_alternative<std::monostate>(v)) return nullptr;
  if (const auto* n = std::get_if<std::int64_t>(&v)) {
    if (kind == ColumnKind::kBool) return *n != 0;
    return static_cast<double>(*n);
  }
  if (const auto* d = std::get_if<double>(&v)) return *d;
  const auto& s = std::get<std::string>(v);
  if (kind == ColumnKind::kJson) {
    auto parsed = json::parse(s);
    // Text that does not parse falls through and becomes a plain JSON string.
    if (parsed) return std::move(parsed).value();
  }
  return s;
}

bool validUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    bool valid = false;
    p += json::utf8::sequence(p, end, valid);
    if (!valid) return false;
  }
  return true;
}

}  // namespace tolvane::portal
