// Indented JSON written straight from the body text, byte for byte what reading the body
// into values and writing them indented gives, without holding the values.
#pragma once

#include <string_view>

#include "shell/output/output_writer.h"

namespace tolvane::shell {

// `body` must be text that json::validate accepted. Appends the indented form and the
// final line break to `out`.
void writeIndentedStream(std::string_view body, OutputWriter& out);

}  // namespace tolvane::shell
