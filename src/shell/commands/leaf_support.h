// Short names for the generated command tree (commands.gen.cpp), so each leaf reads as its
// flags and its one operation call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client.h"
#include "cli/command.h"

namespace tolvane::shell {

using Api = api::ClientInterface;
using Ctx = api::Context;
using Editors = api::RequestEditorFns;
using Args = std::vector<std::string>;
// The page under --all; absent for a single request.
using Page = std::optional<std::int32_t>;

// Adds a leaf command with its name line ("get <id>") and Short text to `group`.
inline cli::Command& addLeaf(cli::Command& group, std::string_view use,
                             std::string_view shortText) {
  return group.addCommand(std::make_unique<cli::Command>(std::string(use), std::string(shortText)));
}

}  // namespace tolvane::shell
