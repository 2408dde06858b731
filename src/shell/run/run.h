// The state of one run of the program, in one object: Execute owns it and reads the
// environment into it, the root command binds the global options into it, the configuration
// initializer fills in the configuration, and each leaf action reads what it needs from it. Nothing
// of a run lives anywhere else, so a test can build a tree around its own RunContext and run it as
// often as it likes.
#pragma once

#include <ostream>
#include <string>

#include "config/config.h"
#include "shell/run/settings.h"
#include "shell/runtime/render.h"

namespace tolvane::shell {

// The global flags' names, for the root that declares them and the completion that reads
// them off a command line.
inline constexpr const char* kConfigFlag = "config";
inline constexpr const char* kApiUrlFlag = "api-url";
inline constexpr const char* kApiKeyFlag = "api-key";
inline constexpr const char* kFormatFlag = "format";
inline constexpr const char* kColumnsFlag = "columns";

struct RunContext {
  RunContext(std::ostream& out, std::ostream& err) : out(out), err(err) {}
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // Results go to `out`, diagnostics to `err`: the process streams in the program.
  std::ostream& out;
  std::ostream& err;

  // The environment, read once when Execute starts the run.
  Settings settings;

  // --config, --api-url and --api-key as the parser wrote them.
  std::string configFile;
  std::string apiURL;
  std::string apiKey;

  // --format and --columns.
  OutputFormat output;

  // Filled by the configuration initializer before any action runs.
  config::Sources config;
  // Set when the initializer failed: it has reported the failure itself, and the command
  // did not start.
  bool stoppedBeforeCommand = false;
};

}  // namespace tolvane::shell
