// Decoders for configuration file text. Each yields the top-level keys that hold a single
// value, in file order, with keys as written and values in their text form. Nested mappings
// and lists are left out: no configuration key takes one. A null value is left out as well.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::config {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Scalars keep their text as written ("yes", "1.0", "0x10"); an empty document has no keys.
// Merge keys ("<<: *base") are resolved as YAML 1.1 defines them; the merged keys come before
// the mapping's own, so that a key written in the file wins as the last of equal keys.
Result<Entries> readYaml(std::string_view text);

// Numbers in the shared JSON number form, booleans "true"/"false". A bare null sets nothing.
Result<Entries> readJson(std::string_view text);

// Integers in decimal, floats like JSON numbers (inf and nan as in TOML), dates and times as TOML
// text.
Result<Entries> readToml(std::string_view text);

// NAME=value lines; see dotenv_reader.cpp for the accepted forms.
Result<Entries> readDotenv(std::string_view text);

}  // namespace tolvane::config
