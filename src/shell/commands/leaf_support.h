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
#include "shell/leaf/leaf.h"

namespace tolvane::shell {

using Api = api::ClientInterface;
using Ctx = api::Context;
using Editors = api::RequestEditorFns;
using Args = std::vector<std::string>;
// The page under --all; absent for a single request.
using Page = std::optional<std::int32_t>;
// The site ID text a site-scoped group's leaves share: whichever of them runs fills it.
using SiteId = std::shared_ptr<std::string>;

// Adds a leaf command with its name line ("get <id>") and Short text to `group`, with the
// state it owns. The leaf's action holds that state, and with it the command's flag storage.
template <class Record = NoRecord>
std::shared_ptr<Leaf<Record>> addLeaf(cli::Command& group, std::string_view use,
                                      std::string_view shortText) {
  auto& cmd =
      group.addCommand(std::make_unique<cli::Command>(std::string(use), std::string(shortText)));
  return std::make_shared<Leaf<Record>>(cmd);
}

}  // namespace tolvane::shell
