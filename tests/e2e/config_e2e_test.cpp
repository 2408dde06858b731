// Where the program finds its configuration file and what it says about it. `version` runs the
// configuration initializer, so its standard error shows which file was read.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

const char* const kVersionLine = "tolvane-cli 1.21.0\n";
const char* const kSecret = "s3cret-key-value";

RunOptions inHome(const TempDir& home) {
  RunOptions opts;
  opts.env["HOME"] = home.path();
  return opts;
}

std::string usingLine(const std::string& path) {
  return "Using config file: " + path + "\n";
}

TEST(ConfigFileE2E, NothingConfiguredSaysNothing) {
  TempDir home;
  const auto r = runCli({"version"}, inHome(home));
  EXPECT_EQ(r.out, kVersionLine);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(ConfigFileE2E, HomeFileIsAnnouncedEvenWhenTheEnvironmentWins) {
  TempDir home;
  home.write(".tolvane-cli.yaml", std::string("api_url: https://file.test\napi_key: ") + kSecret);
  auto opts = inHome(home);
  opts.env["TOLVANE_API_URL"] = "https://env.test";
  const auto r = runCli({"version"}, opts);
  EXPECT_EQ(r.out, kVersionLine);
  EXPECT_EQ(r.err, usingLine(home.path() + "/.tolvane-cli.yaml"));
  EXPECT_EQ(r.status, 0);
}

TEST(ConfigFileE2E, JsonNamedHomeFileComesFirstAndIsReadAsYaml) {
  TempDir home;
  home.write(".tolvane-cli.json", R"({"api_url": "https://json.test"})");
  home.write(".tolvane-cli.yaml", "api_url: https://yaml.test\n");
  const auto r = runCli({"version"}, inHome(home));
  EXPECT_EQ(r.err, usingLine(home.path() + "/.tolvane-cli.json"));
  EXPECT_EQ(r.status, 0);
}

TEST(ConfigFileE2E, HomeFilesThatAreNotYamlAreSkippedSilently) {
  const std::pair<const char*, const char*> cases[] = {
      {".tolvane-cli.toml", "[portal]\napi_url = \"https://toml.test\"\n"},
      {".tolvane-cli.env", "API_URL=https://env.test\n"},
      {".tolvane-cli", "- not\n- a mapping\n"},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    TempDir home;
    home.write(name, content);
    const auto r = runCli({"version"}, inHome(home));
    EXPECT_EQ(r.out, kVersionLine);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(ConfigFileE2E, BareNameIsTheLastResortAndFoldersAreSkipped) {
  TempDir home;
  std::filesystem::create_directory(home.path() + "/.tolvane-cli.json");
  home.write(".tolvane-cli", "api_url: https://bare.test\n");
  const auto r = runCli({"version"}, inHome(home));
  EXPECT_EQ(r.err, usingLine(home.path() + "/.tolvane-cli"));
}

TEST(ConfigFileE2E, ExplicitFileIsShownAsPassedAndReplacesTheSearch) {
  TempDir home;
  home.write(".tolvane-cli.yaml", "api_url: https://home.test\n");
  TempDir work;
  work.write("settings.yml", "api_url: https://yml.test\n");
  work.write("settings.env", "API_URL=https://env.test\n");
  auto opts = inHome(home);
  opts.cwd = work.path();
  const std::vector<std::string> argsList[] = {
      {"--config", "settings.yml", "version"},
      {"version", "--config", "settings.yml"},
      {"version", "--config=settings.yml"},
  };
  for (const auto& args : argsList) {
    const auto r = runCli(args, opts);
    EXPECT_EQ(r.out, kVersionLine);
    EXPECT_EQ(r.err, usingLine("settings.yml"));
    EXPECT_EQ(r.status, 0);
  }
  const auto env = runCli({"version", "--config", "./settings.env"}, opts);
  EXPECT_EQ(env.err, usingLine("./settings.env"));
}

TEST(ConfigFileE2E, ExplicitFileWithUnusableNameOrMissingIsIgnoredSilently) {
  TempDir home;
  home.write(".tolvane-cli.yaml", "api_url: https://home.test\n");
  TempDir work;
  for (const char* name : {"settings.YML", "settings", "settings.conf", "settings.ini"}) {
    work.write(name, "api_url: https://x.test\n");
  }
  auto opts = inHome(home);
  opts.cwd = work.path();
  for (const char* name :
       {"settings.YML", "settings", "settings.conf", "settings.ini", "missing.yaml"}) {
    SCOPED_TRACE(name);
    const auto r = runCli({"version", "--config", name}, opts);
    EXPECT_EQ(r.out, kVersionLine);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(ConfigFileE2E, BrokenFileIsSilentAndNeverEchoed) {
  TempDir home;
  home.write(".tolvane-cli.yaml", std::string("api_key: ") + kSecret + "\napi_url: [unclosed\n");
  const auto r = runCli({"version"}, inHome(home));
  EXPECT_EQ(r.out, kVersionLine);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace tolvane::testing
