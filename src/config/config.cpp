#include "config/config.h"

#include <utility>

#include "config/config_file.h"
#include "platform/base/text.h"
#include "platform/files/files.h"
#include "platform/os/os.h"

namespace tolvane::config {
namespace {

// Flag given on the command line (even empty), then a non-empty environment variable, then
// the file, then empty.
std::string get(const Sources& sources, const std::optional<std::string>& flag, const char* envName,
                const std::string& key) {
  if (flag) return *flag;
  if (auto env = os::getEnv(envName); env && !env->empty()) return *env;
  if (auto it = sources.file.find(key); it != sources.file.end()) return it->second;
  return "";
}

}  // namespace

Result<Sources> initConfig(const std::string& configFlag, FlagValues flags, std::ostream& err) {
  Sources sources{std::move(flags), {}};
  std::string path;
  std::string format;
  if (!configFlag.empty()) {
    path = configFlag;
    format = extensionOf(configFlag);
  } else {
    const auto home = os::homeDir();
    if (!home.ok()) return home.error();
    const auto found = searchConfigFile(home.value());
    if (!found) return sources;
    // A searched file is YAML whatever its extension says.
    path = *found;
    format = "yaml";
  }

  const auto entries = readConfigFile(path, format);
  if (!entries.ok()) {
    // An unreadable file is as good as none, but one skipped unread for what it is would
    // leave the user with "api_key is required" and no word of why.
    if (hasReader(format)) {
      if (auto why = files::whyNotRead(path, kMaxConfigFileBytes)) {
        err << "Warning: configuration file not read: " << *why << "\n";
      }
    }
    return sources;
  }
  // Keys match without regard to case; of two spellings of one key the last one read wins.
  for (const auto& [key, value] : entries.value()) sources.file[asciiLowered(key)] = value;
  err << "Using config file: " << path << "\n";
  const bool keyFromFile = !sources.flags.apiKey &&
                           os::getEnv("TOLVANE_API_KEY").value_or("").empty() &&
                           sources.file.count("api_key") != 0;
  if (keyFromFile && files::readableByOthers(path)) {
    err << "Warning: " << path << " is readable by others; chmod 600 it\n";
  }
  return sources;
}

Result<Config> Load(const Sources& sources) {
  Config cfg{get(sources, sources.flags.apiURL, "TOLVANE_API_URL", "api_url"),
             get(sources, sources.flags.apiKey, "TOLVANE_API_KEY", "api_key")};
  if (cfg.APIURL.empty()) {
    return Error::plain(
        "api_url is required (set TOLVANE_API_URL or api_url in ~/.tolvane-cli.yaml)");
  }
  if (cfg.APIKey.empty()) {
    return Error::plain(
        "api_key is required (set TOLVANE_API_KEY or api_key in ~/.tolvane-cli.yaml)");
  }
  return cfg;
}

}  // namespace tolvane::config
