#include "cli/suggestions.h"

#include <algorithm>
#include <numeric>

#include "platform/base/text.h"

namespace tolvane::cli {

std::size_t editDistanceIgnoringCase(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t cost = asciiLower(a[i - 1]) == asciiLower(b[j - 1]) ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> suggestionsFor(const Command& parent, std::string_view word) {
  std::vector<std::string> out;
  for (const auto& c : parent.commands()) {
    if (c->hidden()) continue;
    const std::string_view name = c->name();
    if (editDistanceIgnoringCase(name, word) <= 2 || startsWithIgnoringAsciiCase(name, word)) {
      out.emplace_back(name);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tolvane::cli
