#include <toml++/toml.h>

#include <charconv>
#include <optional>
#include <sstream>
#include <string>

#include "config/readers.h"

namespace tolvane::config {
namespace {

std::string shortestFloat(double d) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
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
  if (auto v = node.as_floating_point()) return shortestFloat(v->get());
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
