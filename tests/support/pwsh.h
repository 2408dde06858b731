// PowerShell for the tests that prove the program's PowerShell words in PowerShell itself.
// scripts/setup.sh --test installs it as a .NET global tool where the .NET SDK is present; a
// test that finds none is skipped with a message saying so, and scripts/test.sh says so in
// its summary.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace tolvane::testing {

// Text as the pwsh scripts trade it: UTF-8 bytes as hex, so no console encoding is involved.
std::string asHex(const std::string& bytes);
std::string fromHex(const std::string& text);

// The pwsh to test with: $TOLVANE_PWSH, else ~/.dotnet/tools/pwsh, else pwsh on PATH;
// nullopt when none starts.
std::optional<std::string> pwshPath();

// Runs `script` in one pwsh process, with `args` as $args, and the user's $PROFILE (in the
// child's HOME) only when `withProfile`. Startup takes about a second: give one process many
// cases.
RunResult runPwsh(const std::string& pwsh, const TempDir& dir, const std::string& script,
                  const std::vector<std::string>& args, RunOptions opts = {},
                  bool withProfile = false);

// Each line as PowerShell's own parser reads it: the arguments its one command gets (the
// command name left out), or nullopt when the line is anything else (a second command, an
// expression, a comment that swallows a word, a parse error). Variables are allowed only as
// ${env:NAME} inside double quotes, read from `env`; nothing on a line is ever run.
std::vector<std::optional<std::vector<std::string>>> pwshArguments(
    const std::string& pwsh, const std::vector<std::string>& lines,
    const std::map<std::string, std::string>& env = {});

}  // namespace tolvane::testing
