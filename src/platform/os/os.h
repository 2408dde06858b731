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

// Gives descriptors 0, 1 and 2 a file when the program was started with one closed, so
// nothing the program opens later (a socket, a file) takes their place and receives what
// is meant for the terminal. A closed 1 or 2 becomes /dev/null opened for reading only,
// so writing to it still fails as writing to a closed descriptor did. Call first in main.
void openMissingStandardDescriptors();

// Absolute, normalised path of the running program's own file (symbolic links resolved).
Result<std::string> executablePath();

}  // namespace tolvane::os
