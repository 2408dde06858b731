#include "shell/root/root.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "cli/builtin_commands.h"
#include "config/config.h"
#include "shell/commands/commands.h"
#include "shell/completion/value_completer.h"
#include "shell/root/startup_guard.h"
#include "shell/runtime/output_settings.h"
#include "shell/update/update.h"
#include "shell/version/version_command.h"

namespace tolvane::shell {
namespace {

// Storage of the global flags the configuration reads; --format and --columns live in the
// output settings.
struct GlobalFlags {
  std::string config;
  std::string apiURL;
  std::string apiKey;
};

GlobalFlags& globalFlags() {
  static GlobalFlags flags;
  return flags;
}

void runInitConfig(cli::Command& cmd) {
  const Status st = config::initConfig(globalFlags().config, cmd.err());
  if (!st) {
    // Without a home folder there is nowhere to look for the configuration: stop here.
    cmd.err() << "Error: " << st.error().msg << "\n";
    cmd.err().flush();
    std::exit(1);
  }
}

void bindToConfig(const std::string& key, const cli::Flag& flag) {
  config::bindFlag(key, {flag.stringValue(), [&flag] { return flag.changed(); }});
}

}  // namespace

std::unique_ptr<cli::Command> newRootCommand() {
  auto root = std::make_unique<cli::Command>("tolvane-cli", "Tolvane portal CLI",
                                             "Command-line interface for the Tolvane portal API.");
  outputSettings().out = &root->out();

  addResourceCommands(*root);

  root->setInitializer(runInitConfig);
  GlobalFlags& g = globalFlags();
  cli::FlagSet& flags = root->persistentFlags();
  flags.addString("config", &g.config, "", "config file (default: ~/.tolvane-cli.yaml)");
  const cli::Flag& apiURL = flags.addString(
      "api-url", &g.apiURL, "", "Tolvane API base URL (overrides config / TOLVANE_API_URL)");
  const cli::Flag& apiKey = flags.addString("api-key", &g.apiKey, "",
                                            "Tolvane API key (overrides config / TOLVANE_API_KEY)");
  flags.addString("format", &outputSettings().format, "json", "Output format: json or table");
  flags.addString("columns", &outputSettings().columns, "",
                  "Columns for --format table, comma separated, in order");
  bindToConfig("api_url", apiURL);
  bindToConfig("api_key", apiKey);

  addUpdateCommand(*root);
  root->addCommand(newVersionCommand());
  return root;
}

int Execute(int argc, char** argv) {
  guardAgainstFileManagerStart();
  auto root = newRootCommand();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cli::addBuiltinCommands(*root, valueCompleter());
  const Status st = cli::execute(*root, args);
  if (st) return 0;
  root->err() << st.error().msg << "\n";
  return st.error().exitCode.value_or(1);
}

}  // namespace tolvane::shell
