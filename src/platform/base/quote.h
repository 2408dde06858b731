#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// The value in double quotes with quotes, backslashes, control characters and invalid
// UTF-8 bytes escaped (the %q form used throughout the program's messages).
std::string quote(std::string_view s);

}  // namespace tolvane
