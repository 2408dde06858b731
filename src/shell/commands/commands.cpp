// Stands in until the generated resource tree replaces it: the program then has no resource
// groups, only its own commands.
#include "shell/commands/commands.h"

namespace tolvane::shell {

void addResourceCommands(cli::Command&) {}

}  // namespace tolvane::shell
