/*
 * Builds a command whose action captures nothing and writes the compiled-in version to the
 * command's own output stream; the caller owns the result.
 */
#include "shell/version/version_command.h"

#include <ostream>

#include "shell/version/version.h"

namespace tolvane::shell {

std::unique_ptr<cli::Command> newVersionCommand() {
  auto cmd = std::make_unique<cli::Command>("version", "Print the version of tolvane-cli");
  cmd->setAction([](cli::Command& self, const std::vector<std::string>&) -> Status {
    self.out() << "tolvane-cli " << kVersion << "\n";
    return Status::success();
  });
  return cmd;
}

}  // namespace tolvane::shell
