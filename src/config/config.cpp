#include "config/config.h"

#include <cctype>
#include <map>

#include "config/config_file.h"
#include "platform/os/os.h"

namespace tolvane::config {
namespace {

struct Store {
  std::map<std::string, FlagBinding> flags;
  std::map<std::string, std::string> file;  // keys lower case
};

Store& store() {
  static Store s;
  return s;
}

std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string uppered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Flag given on the command line (even empty), then a non-empty environment variable, then
// the file, then empty.
std::string get(const std::string& key) {
  const auto& s = store();
  if (auto it = s.flags.find(key); it != s.flags.end()) {
    const FlagBinding& flag = it->second;
    if (flag.value != nullptr && flag.given && flag.given()) return *flag.value;
  }
  if (auto env = os::getEnv("TOLVANE_" + uppered(key)); env && !env->empty()) return *env;
  if (auto it = s.file.find(key); it != s.file.end()) return it->second;
  return "";
}

}  // namespace

void bindFlag(const std::string& key, FlagBinding flag) {
  store().flags[key] = std::move(flag);
}

Status initConfig(const std::string& configFlag, std::ostream& err) {
  store().file.clear();
  std::string path;
  std::string format;
  if (!configFlag.empty()) {
    path = configFlag;
    format = extensionOf(configFlag);
  } else {
    const auto home = os::homeDir();
    if (!home.ok()) return home.error();
    const auto found = searchConfigFile(home.value());
    if (!found) return Status::success();
    // A searched file is YAML whatever its extension says.
    path = *found;
    format = "yaml";
  }

  const auto entries = readConfigFile(path, format);
  if (!entries.ok()) return Status::success();  // an unreadable file is as good as none
  // Keys match without regard to case; of two spellings of one key the last one read wins.
  for (const auto& [key, value] : entries.value()) store().file[lowered(key)] = value;
  err << "Using config file: " << path << "\n";
  return Status::success();
}

Result<Config> Load() {
  Config cfg{get("api_url"), get("api_key")};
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
