// Unicode simple case folding, for search that ignores case beyond ASCII.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane::portal {

struct CaseFold {
  char32_t from, to;
};
// Every code point that folds to another, in code point order (casefold.gen.cpp).
extern const CaseFold kCaseFolds[];
extern const std::size_t kCaseFoldCount;

// UTF-8 text with every code point replaced by its simple case folding ("ÖSTRA" and "östra"
// both become "östra"); bytes that are not UTF-8 pass through unchanged.
std::string caseFolded(std::string_view text);

}  // namespace tolvane::portal
