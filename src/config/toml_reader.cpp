#include <toml++/toml.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "config/readers.h"
#include "platform/json/json.h"

namespace tolvane::config {
namespace {

// The JSON number form keeps a float the same in a TOML and a JSON file; it has no text for
// the non-finite values, so those keep their TOML spelling.
std::string floatText(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  return json::formatNumber(d);
}

template <typename T>
std::string streamed(const T& v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

std::optional<std::string> scalarText(const toml::node& node) {
  if (auto v = node.as_string()) return v->get();
  if (auto v = node.as_integer()) return std::to_string(v->get());
  if (auto v = node.as_floating_point()) return floatText(v->get());
  if (auto v = node.as_boolean()) return v->get() ? "true" : "false";
  if (auto v = node.as_date()) return streamed(v->get());
  if (auto v = node.as_time()) return streamed(v->get());
  if (auto v = node.as_date_time()) return streamed(v->get());
  return std::nullopt;  // tables and arrays
}

}  // namespace

Result<Entries> readToml(std::string_view text) {
  try {
    const toml::table root = toml::parse(text);
    Entries entries;
    for (const auto& [key, node] : root) {
      if (auto value = scalarText(node)) entries.emplace_back(std::string(key.str()), *value);
    }
    return entries;
  } catch (...) {
    // The library's message can quote the file, which may hold the API key: keep it out.
    return Error::plain("invalid TOML");
  }
}

}  // namespace tolvane::config
