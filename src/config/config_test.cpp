/*
 * Exercises the path from flags, environment and configuration file to a finished Config. A test
 * writes files into a temporary home and sets flags or variables, calls init() to run initConfig
 * and keep its Sources, then calls loaded() or loadError() to run Load on them. The fixture's
 * members carry the state between these steps, so init() has to come first for files and flags to
 * count. Standard error is captured to check which file, if any, is reported.
 */
#include "config/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <sstream>

#include "tests/support/run_cli.h"

namespace tolvane::config {
namespace {

using tolvane::testing::TempDir;

// Compared with the whole error message, so a change of wording in Load must be repeated here.
const char* const kUrlMissing =
    "api_url is required (set TOLVANE_API_URL or api_url in ~/.tolvane-cli.yaml)";
const char* const kKeyMissing =
    "api_key is required (set TOLVANE_API_KEY or api_key in ~/.tolvane-cli.yaml)";

// Gives each test an empty home folder and clears both variables, so settings of the person
// running the tests cannot change a result.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The search for a configuration file starts from HOME; `home` is a member, so its folder
    // exists before SetUp runs.
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("TOLVANE_API_URL");
    unsetenv("TOLVANE_API_KEY");
  }
  void TearDown() override {
    unsetenv("TOLVANE_API_URL");
    unsetenv("TOLVANE_API_KEY");
  }

  // initConfig as the root command runs it, with `flags` as given on the command line;
  // returns what it wrote to standard error.
  std::string init(const std::string& configFlag = "") {
    std::ostringstream err;
    auto read = initConfig(configFlag, flags, err);
    EXPECT_TRUE(read.ok()) << read.error().msg;
    // After a failed read the sources are emptied, so a later Load cannot pass on what an earlier
    // init() left behind.
    sources = read.ok() ? read.value() : Sources{};
    return err.str();
  }

  // An unexpected error is recorded as a test failure and an empty Config returned, so the
  // caller's comparisons still run.
  Config loaded() const {
    auto cfg = Load(sources);
    EXPECT_TRUE(cfg.ok()) << cfg.error().msg;
    return cfg.ok() ? cfg.value() : Config{};
  }

  // Returns "" when Load unexpectedly succeeds, which matches neither expected message.
  std::string loadError() const {
    auto cfg = Load(sources);
    EXPECT_FALSE(cfg.ok());
    return cfg.ok() ? "" : cfg.error().msg;
  }

  TempDir home;
  FlagValues flags;
  // Replaced by each init() call.
  Sources sources;
};

TEST_F(ConfigTest, NothingConfiguredNamesApiUrlFirst) {
  EXPECT_EQ(init(), "");
  EXPECT_EQ(loadError(), kUrlMissing);
  setenv("TOLVANE_API_KEY", "k", 1);
  // The variable was set after init() and init() is not run again, so these checks also show that
  // Load sees the environment as it is at load time.
  EXPECT_EQ(loadError(), kUrlMissing);
  unsetenv("TOLVANE_API_KEY");
  setenv("TOLVANE_API_URL", "https://a.test", 1);
  EXPECT_EQ(loadError(), kKeyMissing);
}

TEST_F(ConfigTest, PrecedenceFlagThenNonEmptyEnvThenFile) {
  home.write(".tolvane-cli.yaml", "api_url: file-url\napi_key: file-key\n");
  // Words stand for values; each key gets its own ("flag" -> "flag-url" / "flag-key").
  struct Case {
    const char* name;
    // Unset and empty differ here: nullopt leaves the flag out, while "" is a given flag that
    // hides the lower sources.
    std::optional<std::string> flag;  // given on the command line
    std::optional<std::string> env;   // set in the environment
    std::string want;                 // "" -> the key is missing
  };
  const Case cases[] = {
      {"file only", std::nullopt, std::nullopt, "file"},
      {"env beats file", std::nullopt, "env", "env"},
      {"empty env counts as unset", std::nullopt, "", "file"},
      {"flag beats env and file", "flag", "env", "flag"},
      {"empty flag hides env and file", "", "env", ""},
  };
  // An empty word stays empty instead of turning into "-url", so the cases for an empty flag and
  // an empty variable really pass "".
  const auto forKey = [](const std::string& word, const std::string& key) {
    return word.empty() ? word : word + "-" + key;
  };
  for (const auto& c : cases) {
    for (const std::string key : {"url", "key"}) {
      SCOPED_TRACE(std::string(c.name) + ", api_" + key);
      // A reference, so the assignment and the reset below act on the fixture's flags that init()
      // passes on.
      std::optional<std::string>& flag = key == "url" ? flags.apiURL : flags.apiKey;
      const std::string envName = key == "url" ? "TOLVANE_API_URL" : "TOLVANE_API_KEY";
      if (c.flag) flag = forKey(*c.flag, key);
      if (c.env) setenv(envName.c_str(), forKey(*c.env, key).c_str(), 1);

      // The file is reported even when a flag or variable overrides its value, since it is still
      // read.
      EXPECT_EQ(init(), "Using config file: " + home.path() + "/.tolvane-cli.yaml\n");
      // For the empty flag with key "url", the flag is "" and the variable "env-url", yet the URL
      // counts as missing. The key that is not under test still comes from the file, so the
      // message names the right one.
      if (c.want.empty()) {
        EXPECT_EQ(loadError(), key == "url" ? kUrlMissing : kKeyMissing);
      } else {
        const Config cfg = loaded();
        EXPECT_EQ(key == "url" ? cfg.APIURL : cfg.APIKey, forKey(c.want, key));
      }
      // The next round uses the same fixture and process environment, so both settings are cleared
      // here.
      flag.reset();
      unsetenv(envName.c_str());
    }
  }
}

TEST_F(ConfigTest, SearchedFileIsDecodedAsYamlWhateverItsExtension) {
  // JSON is also YAML, so the .json file (searched before .yaml) reads fine.
  home.write(".tolvane-cli.json", R"({"api_url": "https://json.test", "api_key": "j"})");
  // Holds different values, so the loaded URL tells which of the two files was used.
  home.write(".tolvane-cli.yaml", "api_url: https://yaml.test\napi_key: y\n");
  EXPECT_EQ(init(), "Using config file: " + home.path() + "/.tolvane-cli.json\n");
  EXPECT_EQ(loaded().APIURL, "https://json.test");
}

TEST_F(ConfigTest, SearchedTomlOnlySyntaxFailsSilently) {
  // This is valid TOML, but YAML takes "[server]" as a complete list and cannot accept the line
  // after it.
  home.write(".tolvane-cli.toml", "[server]\napi_url = \"https://toml.test\"\n");
  EXPECT_EQ(init(), "");
  EXPECT_EQ(loadError(), kUrlMissing);
}

TEST_F(ConfigTest, SearchedDotenvFileIsReadAsYamlAndFailsSilently) {
  // As YAML, "API_URL=..." is one plain scalar: not a mapping.
  home.write(".tolvane-cli.env", "API_URL=https://env.test\n");
  EXPECT_EQ(init(), "");
  EXPECT_EQ(loadError(), kUrlMissing);
}

TEST_F(ConfigTest, ExplicitFileUsesItsExtensionAndIsShownAsPassed) {
  TempDir dir;
  // Each file has its own URL, so the loaded value identifies the file that was read.
  dir.write("settings.yml", "api_url: https://yml.test\napi_key: k\n");
  dir.write("settings.YML", "api_url: https://upper.test\napi_key: k\n");
  dir.write("settings", "api_url: https://bare.test\napi_key: k\n");
  dir.write("settings.env", "export API_URL=https://env.test\nAPI_KEY='k'\n");
  dir.write("settings.toml", "api_url = \"https://toml.test\"\napi_key = \"k\"\n");
  dir.write("settings.ini", "api_url=https://ini.test\n");
  dir.write("settings.json", R"({"API_URL": "https://json.test", "api_key": 42})");
  home.write(".tolvane-cli.yaml", "api_url: https://home.test\napi_key: k\n");

  // The "/./" must survive in the message: an explicit path is shown untouched, whereas a searched
  // one is normalised.
  const std::string asPassed = dir.path() + "/./settings.yml";
  EXPECT_EQ(init(asPassed), "Using config file: " + asPassed + "\n");
  EXPECT_EQ(loaded().APIURL, "https://yml.test");
  EXPECT_EQ(init(dir.path() + "/settings.env"),
            "Using config file: " + dir.path() + "/settings.env\n");
  EXPECT_EQ(loaded().APIURL, "https://env.test");
  EXPECT_EQ(init(dir.path() + "/settings.toml"),
            "Using config file: " + dir.path() + "/settings.toml\n");
  EXPECT_EQ(loaded().APIURL, "https://toml.test");
  EXPECT_EQ(init(dir.path() + "/settings.json"),
            "Using config file: " + dir.path() + "/settings.json\n");
  EXPECT_EQ(loaded().APIURL, "https://json.test");
  // The JSON number 42 arrives as text.
  EXPECT_EQ(loaded().APIKey, "42");

  // Ignored silently, and the home file is not searched instead.
  for (const char* name : {"settings.YML", "settings", "settings.ini", "missing.yaml"}) {
    // "YML" fails because formats match exactly, "settings" has no extension, "ini" has no reader
    // and the last file does not exist.
    SCOPED_TRACE(name);
    EXPECT_EQ(init(dir.path() + "/" + name), "");
    EXPECT_EQ(loadError(), kUrlMissing);
  }
}

TEST_F(ConfigTest, FileKeysMatchWithoutRegardToCase) {
  home.write(".tolvane-cli.yaml", "API_URL: https://a.test\nApi_Key: k\n");
  init();
  const Config cfg = loaded();
  EXPECT_EQ(cfg.APIURL, "https://a.test");
  EXPECT_EQ(cfg.APIKey, "k");
}

TEST_F(ConfigTest, ScalarsOfOtherKindsAreTakenAsText) {
  // YAML scalars are not converted: 0x10 stays "0x10" and does not become "16".
  home.write(".tolvane-cli.yaml", "api_url: 1.0\napi_key: 0x10\n");
  init();
  const Config cfg = loaded();
  EXPECT_EQ(cfg.APIURL, "1.0");
  EXPECT_EQ(cfg.APIKey, "0x10");
}

TEST_F(ConfigTest, EachRunStartsWithoutTheEarlierFile) {
  home.write(".tolvane-cli.yaml", "api_url: https://a.test\napi_key: k\n");
  init();
  // Makes sure the first run did supply values; otherwise the missing URL below would prove
  // nothing.
  ASSERT_TRUE(Load(sources).ok());
  EXPECT_EQ(init(home.path() + "/missing.yaml"), "");
  EXPECT_EQ(loadError(), kUrlMissing);
}

TEST_F(ConfigTest, ValuesAreNotTrimmedOrChecked) {
  setenv("TOLVANE_API_URL", " not a url/ ", 1);
  setenv("TOLVANE_API_KEY", "\tk ", 1);
  init();
  const Config cfg = loaded();
  EXPECT_EQ(cfg.APIURL, " not a url/ ");
  EXPECT_EQ(cfg.APIKey, "\tk ");
}

}  // namespace
}  // namespace tolvane::config
