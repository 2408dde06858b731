// Where the API base URL and key come from: flag, then environment, then file.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/base/result.h"

namespace tolvane::config {

struct Config {
  std::string APIURL;
  std::string APIKey;
};

// A command-line flag bound to a configuration key: its parsed value and whether the user gave it.
struct FlagBinding {
  const std::string* value = nullptr;
  std::function<bool()> given;
};

// Start-up: ties a key (`api_url`, `api_key`) to its flag.
void bindFlag(const std::string& key, FlagBinding flag);

// Runs before every command action. Fails only when `configFlag` is empty and the home folder
// cannot be determined; the caller then prints "Error: " + reason and exits with status 1.
// Writes "Using config file: <path>\n" to `err` when a file was read.
Status initConfig(const std::string& configFlag, std::ostream& err);

// Both keys resolved by precedence; fails with the api_url / api_key messages.
Result<Config> Load();

}  // namespace tolvane::config
