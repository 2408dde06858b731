// The operating-system services the program uses, kept in one place.
#pragma once

#include <optional>
#include <string>

#include "platform/base/result.h"

namespace tolvane::os {

// The variable's value, or nothing when it is not set (an empty value is returned as "").
std::optional<std::string> getEnv(const std::string& name);

// $HOME when set and not empty, else the password database entry of the current user.
// Fails with "$HOME is not defined" when neither gives a folder.
Result<std::string> homeDir();

// Absolute, normalised path of the running program's own file (symbolic links resolved).
Result<std::string> executablePath();

}  // namespace tolvane::os
