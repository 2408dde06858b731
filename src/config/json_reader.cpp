#include <string>

#include "config/readers.h"
#include "platform/json/json.h"

namespace tolvane::config {

Result<Entries> readJson(std::string_view text) {
  const auto doc = json::parse(text);
  // The reader's message can quote the file, which may hold the API key: keep it out.
  if (!doc.ok()) return Error::plain("invalid JSON");
  const json::Value& root = doc.value();
  if (root.isNull()) return Entries{};
  if (!root.isObject()) return Error::plain("the top level is not an object");
  Entries entries;
  for (const auto& [name, value] : root.object()) {
    if (value.isString()) entries.emplace_back(name, value.string());
    if (value.isNumber()) entries.emplace_back(name, json::formatNumber(value.number()));
    if (value.isBool()) entries.emplace_back(name, value.boolean() ? "true" : "false");
  }
  return entries;
}

}  // namespace tolvane::config
