/*
 * Decodes a raw query into a map sorted by key and writes such a map back, so a round trip groups
 * pairs by key and loses their original order across keys.
 */
#include "platform/url/url.h"

namespace tolvane::url {

QueryValues parseQuery(std::string_view rawQuery) {
  QueryValues values;
  while (!rawQuery.empty()) {
    std::size_t amp = rawQuery.find('&');
    std::string_view pair = rawQuery.substr(0, amp);
    // With no '&' left, npos + 1 would wrap to 0 and hand back the same text forever.
    rawQuery = amp == std::string_view::npos ? std::string_view() : rawQuery.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::optional<std::string> key = unescapeQueryComponent(pair.substr(0, eq));
    std::optional<std::string> value = unescapeQueryComponent(
        eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!key || !value) continue;
    values[*key].push_back(*value);
  }
  return values;
}

std::string encodeFormSorted(const QueryValues& values) {
  std::string out;
  for (const auto& [key, list] : values) {
    std::string escapedKey = escapeQueryComponent(key);
    for (const std::string& value : list) {
      // A written pair holds at least '=', so out is empty only before the first one.
      if (!out.empty()) out += '&';
      out += escapedKey + "=" + escapeQueryComponent(value);
    }
  }
  return out;
}

}  // namespace tolvane::url
