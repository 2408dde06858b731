#pragma once

#include <memory>

#include "cli/command.h"

namespace tolvane::shell {

// `version`: prints "tolvane-cli <version>"; ignores its arguments and cannot fail.
std::unique_ptr<cli::Command> newVersionCommand();

}  // namespace tolvane::shell
