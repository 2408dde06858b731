// Where the API base URL and key come from: flag, then environment, then file.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "platform/base/result.h"

namespace tolvane::config {

struct Config {
  std::string APIURL;
  std::string APIKey;
};

// --api-url and --api-key as the user gave them; absent when not on the command line (a flag
// given as "" is present and hides the environment and the file).
struct FlagValues {
  std::optional<std::string> apiURL;
  std::optional<std::string> apiKey;
};

// What a run's keys are resolved from: the given flags and the file initConfig read. The
// environment is looked up when a key is read.
struct Sources {
  FlagValues flags;
  std::map<std::string, std::string> file;  // keys lower case
};

// Runs before every command action: reads the file named by `configFlag`, or the one the
// home-folder search finds, and writes "Using config file: <path>\n" to `err` when it did.
// A missing or unreadable file is as good as none; one skipped unread (a folder, not a
// regular file, over kMaxConfigFileBytes) also draws one "Warning: configuration file not
// read: <why>" line on `err`. Fails only when `configFlag` is empty and the home folder cannot
// be determined.
Result<Sources> initConfig(const std::string& configFlag, FlagValues flags, std::ostream& err);

// Both keys resolved by precedence; fails with the api_url / api_key messages.
Result<Config> Load(const Sources& sources);

}  // namespace tolvane::config
