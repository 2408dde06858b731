// Reading JSON number literals as doubles (internal to the JSON layer).
#pragma once

#include <string_view>

namespace tolvane::json {

// The literal's value, correctly rounded. A magnitude too small for a double reads as a
// zero of the literal's sign; `overflow` reports one too large.
double literalValue(std::string_view literal, bool& overflow);

inline bool literalOverflows(std::string_view literal) {
  bool overflow = false;
  literalValue(literal, overflow);
  return overflow;
}

}  // namespace tolvane::json
