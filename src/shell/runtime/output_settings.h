// Where and how results are printed: the root command binds --format and --columns
// straight to these fields, and tests point `out` at a buffer.
#pragma once

#include <iostream>
#include <ostream>
#include <string>

namespace tolvane::shell {

struct OutputSettings {
  std::string format = "json";  // exactly "table" selects the table; anything else is JSON
  std::string columns;          // --columns text, split by splitColumns
  std::ostream* out = &std::cout;
};

// The one instance for the run.
inline OutputSettings& outputSettings() {
  static OutputSettings settings;
  return settings;
}

}  // namespace tolvane::shell
