/*
 * Checks how a format is taken from a path, which file a folder search picks and which formats
 * decode. The search and read cases work on real files in a temporary folder of their own. One
 * case also changes the process's working directory and puts it back.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run_cli.h"

namespace tolvane::config {
namespace {

using tolvane::testing::TempDir;

TEST(ExtensionOf, TakesTextAfterLastDotOfLastElement) {
  // Only a dot inside the last path element counts, so "dir.d/settings" and "./yaml" both give "".
  // A leading dot counts like any other: ".tolvane-cli" yields "tolvane-cli".
  const std::pair<const char*, const char*> cases[] = {
      {"settings.yml", "yml"},
      {"/a/b/settings.YML", "YML"},
      {"settings", ""},
      {"dir.d/settings", ""},
      {"a.b.toml", "toml"},
      {".tolvane-cli", "tolvane-cli"},
      {"/x/.tolvane-cli.env", "env"},
      {"settings.", ""},
      {"./yaml", ""},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(extensionOf(path), want) << path;
}

TEST(SearchConfigFile, TakesFirstExtensionInOrderThenBareName) {
  TempDir home;
  EXPECT_EQ(searchConfigFile(home.path()), std::nullopt);

  // Files are added from the lowest rank upwards and none is removed, so each new winner has to
  // beat those already there.
  home.write(".tolvane-cli", "");
  EXPECT_EQ(searchConfigFile(home.path()), home.path() + "/.tolvane-cli");
  home.write(".tolvane-cli.ini", "");
  EXPECT_EQ(searchConfigFile(home.path()), home.path() + "/.tolvane-cli.ini");
  home.write(".tolvane-cli.yml", "");
  // Created after .yml but ranked before it: the order of kConfigExtensions decides, not the age
  // of the file.
  home.write(".tolvane-cli.yaml", "");
  EXPECT_EQ(searchConfigFile(home.path()), home.path() + "/.tolvane-cli.yaml");
  home.write(".tolvane-cli.json", "");
  EXPECT_EQ(searchConfigFile(home.path()), home.path() + "/.tolvane-cli.json");
}

TEST(SearchConfigFile, SkipsFoldersAndGivesAnAbsoluteNormalPath) {
  TempDir home;
  // A folder with the first-ranked name must not end the search.
  std::filesystem::create_directory(home.path() + "/.tolvane-cli.json");
  home.write(".tolvane-cli.toml", "");
  EXPECT_EQ(searchConfigFile(home.path() + "//./"), home.path() + "/.tolvane-cli.toml");

  const auto cwd = std::filesystem::current_path();
  // The working directory is shared by the whole process, so it is put back right after the
  // search.
  std::filesystem::current_path(home.path());
  const auto found = searchConfigFile(".");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(found, home.path() + "/.tolvane-cli.toml");
}

TEST(ReadConfigFile, DecodesByFormatName) {
  TempDir dir;
  // The file names carry no extension, so only the format argument can select the decoder.
  const auto yaml = dir.write("a", "api_url: y\n");
  const auto toml = dir.write("b", "api_url = \"t\"\n");
  const auto env = dir.write("c", "api_url=e\n");
  const auto json = dir.write("d", R"({"api_url": "j"})");
  const std::pair<std::string, std::string> ok[] = {
      {yaml, "yaml"}, {yaml, "yml"}, {toml, "toml"}, {env, "env"}, {env, "dotenv"}, {json, "json"}};
  for (const auto& [path, format] : ok) {
    const auto got = readConfigFile(path, format);
    ASSERT_TRUE(got.ok()) << format;
    EXPECT_EQ(got.value().size(), 1u) << format;
  }
  // Right file, wrong format: the decoder's failure is a failure to read.
  EXPECT_FALSE(readConfigFile(toml, "yaml").ok());
}

TEST(ReadConfigFile, FailsForUnknownFormatsFormatsWithoutReaderAndMissingFiles) {
  TempDir dir;
  const auto path = dir.write("f", "api_url: y\n");
  // The content is valid YAML, so only the format name can cause the failure. Case matters
  // ("YAML", "Yml"), and "properties" to "ini" are recognised formats without a reader.
  for (const char* format :
       {"", "YAML", "Yml", "conf", "txt", "properties", "props", "prop", "hcl", "tfvars", "ini"}) {
    EXPECT_FALSE(readConfigFile(path, format).ok()) << format;
  }
  EXPECT_FALSE(readConfigFile(dir.path() + "/missing.yaml", "yaml").ok());
  EXPECT_FALSE(readConfigFile(dir.path(), "yaml").ok());
}

}  // namespace
}  // namespace tolvane::config
