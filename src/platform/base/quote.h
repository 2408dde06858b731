#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// The value in double quotes with quotes, backslashes, control characters and invalid
// UTF-8 bytes escaped (the %q form used throughout the program's messages).
std::string quote(std::string_view s);

// Text from elsewhere made safe to show on a terminal: control characters other than tab
// and line break (a carriage return before a line break counts as part of it), C1 controls
// and invalid UTF-8 bytes are shown as escapes (\x1b, \u009b), so no escape sequence
// reaches the terminal. Everything else is kept as it is. Without `keepLineBreaks`, line
// breaks are shown as escapes too, for text that must stay on one line.
std::string visible(std::string_view s, bool keepLineBreaks = true);

// Whether `s` holds a control character: C0 (tab and line breaks included), DEL, C1, or the
// Unicode line and paragraph separators (U+2028, U+2029).
bool holdsControl(std::string_view s);

}  // namespace tolvane
