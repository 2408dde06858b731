#include <yaml-cpp/yaml.h>

#include <string>

#include "config/readers.h"

namespace tolvane::config {

Result<Entries> readYaml(std::string_view text) {
  try {
    const YAML::Node root = YAML::Load(std::string(text));
    // No document, or a bare null: a file that sets nothing.
    if (!root.IsDefined() || root.IsNull()) return Entries{};
    if (!root.IsMap()) return Error::plain("the top level is not a mapping");
    Entries entries;
    for (const auto& member : root) {
      if (!member.first.IsScalar() || !member.second.IsScalar()) continue;
      entries.emplace_back(member.first.Scalar(), member.second.Scalar());
    }
    return entries;
  } catch (...) {
    // The library's message can quote the file, which may hold the API key: keep it out.
    return Error::plain("invalid YAML");
  }
}

}  // namespace tolvane::config
