// Aligns tab-separated text into columns: every cell a tab ends is padded with spaces to
// the widest such cell of its column block plus two; the last cell of a line is written
// as it is. A column block is a run of consecutive lines that all have that column
// followed by a tab. Widths count code points.
#pragma once

#include <string_view>

#include "shell/output/output_writer.h"

namespace tolvane::shell {

// Appends the aligned form of `text` (lines ended by "\n") to `out`.
void alignColumns(std::string_view text, OutputWriter& out);

// Code points in s, each byte of an invalid sequence counting as one.
std::size_t displayWidth(std::string_view s);

}  // namespace tolvane::shell
