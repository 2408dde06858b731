// What Tab offers for the values of the program's flags and for <id> arguments.
#pragma once

#include "cli/completion.h"

namespace tolvane::shell {

// Fixed values (formats, sort fields, group-by and aggregate expressions) from the generated
// data; record IDs from the portal, through one list request under the configuration the
// command line and the environment give, limited to 2 seconds and a 4 MiB answer, and at most
// the first 1,000 records. When the portal cannot be asked, its answer is too large or not a
// list, IDs complete to nothing; `--config` completes file names.
cli::ValueCompleter valueCompleter();

}  // namespace tolvane::shell
