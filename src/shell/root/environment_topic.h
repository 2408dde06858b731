// `tolvane-cli help environment`: every environment variable the program reads.
#pragma once

#include "cli/command.h"

namespace tolvane::shell {

cli::HelpTopic environmentTopic();

}  // namespace tolvane::shell
