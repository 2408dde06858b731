/*
 * Finds command names close to a mistyped word. Each visible subcommand is kept if few edits
 * separate it from the word or if the word is its beginning, and the kept names are sorted.
 */
#include "cli/suggestions.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace tolvane::cli {
namespace {

char lower(char c) {
  // The cast is needed because tolower is undefined for negative values other than EOF, which a
  // plain char may hold.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// An empty prefix matches everything, so an empty word suggests every visible subcommand.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

std::size_t editDistanceIgnoringCase(std::string_view a, std::string_view b) {
  // One row of the distance table is enough. Before step i, row[j] holds the distance from the
  // first i - 1 characters of `a` to the first j of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, as the next column needs it as its diagonal.
      const std::size_t above = row[j];
      const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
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
    // The prefix test catches unfinished names: "VERS" is three edits from "version".
    if (editDistanceIgnoringCase(name, word) <= 2 || startsWithIgnoringCase(name, word)) {
      out.emplace_back(name);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tolvane::cli
