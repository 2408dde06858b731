#include <yaml-cpp/yaml.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/readers.h"

namespace tolvane::config {

namespace {

using Members = std::vector<std::pair<std::string, YAML::Node>>;

// Against a file whose merges nest without end or multiply (each level merging the one
// before twice): a configuration file has a handful of keys.
constexpr int kDeepestMerge = 32;
constexpr std::size_t kMostMergedMembers = 10000;

// "<<" written plain (or tagged !!merge); a quoted "<<" is an ordinary key.
bool isMergeKey(const YAML::Node& key) {
  return key.IsScalar() && key.Scalar() == "<<" &&
         (key.Tag() == "?" || key.Tag() == "tag:yaml.org,2002:merge");
}

// The members of `map` with its merge keys resolved as YAML 1.1 defines them: a key written
// in the mapping wins over a merged one, and a mapping earlier in a merged list over a later
// one. Since the last of equal keys wins when the entries are read, merged members come
// first (the later mappings of a list before the earlier ones), then the mapping's own.
Result<Members> resolved(const YAML::Node& map, int depth, std::size_t& budget) {
  if (depth > kDeepestMerge) return Error::plain("invalid YAML");
  Members own;
  std::set<std::string> keys;
  std::vector<YAML::Node> sources;
  for (const auto& member : map) {
    if (isMergeKey(member.first)) {
      const YAML::Node& value = member.second;
      if (value.IsMap()) {
        sources.push_back(value);
      } else if (value.IsSequence()) {
        for (const YAML::Node& item : value) {
          if (!item.IsMap()) return Error::plain("invalid YAML: a merge key takes mappings");
          sources.push_back(item);
        }
      } else {
        return Error::plain("invalid YAML: a merge key takes mappings");
      }
      continue;
    }
    if (!member.first.IsScalar()) continue;
    keys.insert(member.first.Scalar());
    own.emplace_back(member.first.Scalar(), member.second);
  }
  std::vector<Members> merged;
  for (const YAML::Node& source : sources) {
    Result<Members> inner = resolved(source, depth + 1, budget);
    if (!inner) return inner.error();
    if (inner->size() > budget) return Error::plain("invalid YAML");
    budget -= inner->size();
    Members kept;
    for (auto& member : inner.value()) {
      if (keys.insert(member.first).second) kept.push_back(std::move(member));
    }
    merged.push_back(std::move(kept));
  }
  Members all;
  for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
    all.insert(all.end(), it->begin(), it->end());
  }
  all.insert(all.end(), own.begin(), own.end());
  return all;
}

}  // namespace

Result<Entries> readYaml(std::string_view text) {
  try {
    const YAML::Node root = YAML::Load(std::string(text));
    // No document, or a bare null: a file that sets nothing.
    if (!root.IsDefined() || root.IsNull()) return Entries{};
    if (!root.IsMap()) return Error::plain("the top level is not a mapping");
    std::size_t budget = kMostMergedMembers;
    Result<Members> members = resolved(root, 0, budget);
    if (!members) return members.error();
    Entries entries;
    for (const auto& [key, value] : members.value()) {
      if (value.IsScalar()) entries.emplace_back(key, value.Scalar());
    }
    return entries;
  } catch (...) {
    // The library's message can quote the file, which may hold the API key: keep it out.
    return Error::plain("invalid YAML");
  }
}

}  // namespace tolvane::config
