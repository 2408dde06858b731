#include "shell/root/root.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/builtin_commands.h"
#include "config/config.h"
#include "platform/os/os.h"
#include "shell/commands/commands.h"
#include "shell/completion/value_completer.h"
#include "shell/output/output_writer.h"
#include "shell/root/environment_topic.h"
#include "shell/root/startup_guard.h"
#include "shell/update/update.h"
#include "shell/version/version_command.h"

namespace tolvane::shell {
namespace {

std::optional<std::string> given(const cli::Flag& flag) {
  if (!flag.changed()) return std::nullopt;
  return *flag.stringValue();
}

// The running program's file name ("tolvane-cli-1.21.0-windows-amd64.exe"), which the
// PowerShell completion script registers as well; "" when the system does not tell.
std::string ownFileName() {
  Result<std::string> path = os::executablePath();
  if (!path) return "";
  // Cut as text: the path is UTF-8, which a path object would read in the ANSI code page.
  const std::size_t slash = path->find_last_of("/\\");
  return slash == std::string::npos ? *path : path->substr(slash + 1);
}

}  // namespace

std::unique_ptr<cli::Command> newRootCommand(RunContext& run) {
  auto root = std::make_unique<cli::Command>("tolvane-cli", "Tolvane portal CLI",
                                             "Command-line interface for the Tolvane portal API.");
  root->setOutput(run.out);
  root->setErrorOutput(run.err);

  addResourceCommands(*root, run);

  cli::FlagSet& flags = root->persistentFlags();
  flags.addString(kConfigFlag, &run.configFile, "", "config file (default: ~/.tolvane-cli.yaml)");
  const cli::Flag& apiURL = flags.addString(
      kApiUrlFlag, &run.apiURL, "", "Tolvane API base URL (overrides config / TOLVANE_API_URL)");
  const cli::Flag& apiKey = flags.addString(kApiKeyFlag, &run.apiKey, "",
                                            "Tolvane API key (overrides config / TOLVANE_API_KEY)");
  flags.addString(kFormatFlag, &run.output.format, "json", "Output format: json or table");
  flags.addString(kColumnsFlag, &run.output.columns, "",
                  "Columns for --format table, comma separated, in order");
  root->setInitializer([&run, &apiURL, &apiKey](cli::Command& cmd) -> Status {
    auto sources = config::initConfig(run.configFile, {given(apiURL), given(apiKey)}, cmd.err());
    if (!sources) {
      // Without a home folder there is nowhere to look for the configuration: the command
      // does not start, and this one line is all the user sees of it.
      cmd.err() << "Error: " << sources.error().msg << "\n";
      run.stoppedBeforeCommand = true;
      return sources.error();
    }
    run.config = std::move(sources.value());
    return Status::success();
  });

  addUpdateCommand(*root, run);
  root->addCommand(newVersionCommand());
  root->addHelpTopic(environmentTopic());
  return root;
}

int Execute(RunContext& run, const std::vector<std::string>& args) {
  run.settings = readSettings([](const std::string& name) { return os::getEnv(name); });
  auto root = newRootCommand(run);
  cli::addBuiltinCommands(*root, valueCompleter(run), ownFileName());
  const Status st = cli::execute(*root, args);
  if (st) {
    // Help, version and completion write with plain stream output: a full disk or a closed
    // descriptor shows only here, and a cut-short completion script must not look fine.
    if (Status written = outputReached(run.out); !written) {
      root->err() << "Error: " << written.error().msg << "\n";
      return 1;
    }
    return 0;
  }
  if (!run.stoppedBeforeCommand) root->err() << st.error().msg << "\n";
  return st.error().exitCode.value_or(1);
}

int Execute(int argc, char** argv) {
  guardAgainstFileManagerStart();
  RunContext run(std::cout, std::cerr);
  return Execute(run, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}

}  // namespace tolvane::shell
