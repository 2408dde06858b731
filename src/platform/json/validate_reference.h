// A plain, slower validator kept only for tests and fuzzing: the current one must give the
// same verdict and the same message on every text.
#pragma once

#include <string_view>

#include "platform/base/result.h"

namespace tolvane::json::reference {

Status validate(std::string_view text);

}  // namespace tolvane::json::reference
