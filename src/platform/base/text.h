// Small text helpers shared by the readers of header-like values.
#pragma once

#include <string_view>

namespace tolvane {

// `s` without the spaces and tabs around it: the optional white space of HTTP header
// values and of the lists inside them.
inline std::string_view trimSpacesAndTabs(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace tolvane
