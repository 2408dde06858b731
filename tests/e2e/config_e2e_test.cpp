// Where the program finds its configuration file and what it says about it. `version` runs the
// configuration initializer, so its standard error shows which file was read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

// Checks which configuration file the CLI picks, what it reports on standard error, and whether
// flag, environment or file supplies a value. The ConfigFileE2E tests mostly run `version` against
// a prepared home and compare standard error as a whole string, so an extra message fails them as
// surely as a lost one. The ConfigPrecedenceE2E fixture adds an HTTP stub and runs `sites list`,
// reading the winning URL and key from the recorded request. Both start from options that point
// HOME at a TempDir, then add variables, a working directory or a timeout before the run.
const char* const kVersionLine = "tolvane-cli 1.21.0\n";
// Written as the api_key in two tests whose exact match on standard error would fail if the value
// were ever printed.
const char* const kSecret = "s3cret-key-value";

// Sets HOME and nothing else. The options receive the path, not the TempDir, so callers keep the
// TempDir in scope while they run the program.
RunOptions inHome(const TempDir& home) {
  RunOptions opts;
  opts.env["HOME"] = home.path();
  return opts;
}

// The path must be spelled as the program prints it: in full for a file found in the home, as
// typed for one given with --config. The closing newline lets a test append a warning line and
// still compare the whole output.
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
  // The file and the environment both give a URL. The file loses that value but must still be
  // announced.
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
  // JSON text like this is also valid YAML, so a YAML parser loads it. With both files present,
  // the single expected line shows that the .json name is tried before .yaml and that just one
  // file is used.
  home.write(".tolvane-cli.json", R"({"api_url": "https://json.test"})");
  home.write(".tolvane-cli.yaml", "api_url: https://yaml.test\n");
  const auto r = runCli({"version"}, inHome(home));
  EXPECT_EQ(r.err, usingLine(home.path() + "/.tolvane-cli.json"));
  EXPECT_EQ(r.status, 0);
}

TEST(ConfigFileE2E, HomeFilesThatAreNotYamlAreSkippedSilently) {
  // None of these is a YAML mapping: the first has text after a closed flow sequence, the second
  // is one plain scalar because no space follows its colon, the third is a sequence.
  const std::pair<const char*, const char*> cases[] = {
      {".tolvane-cli.toml", "[portal]\napi_url = \"https://toml.test\"\n"},
      {".tolvane-cli.env", "API_URL=https://env.test\n"},
      {".tolvane-cli", "- not\n- a mapping\n"},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    // A new home for each case, so a file from an earlier case cannot be found by the search.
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
  // A folder holding the name that would otherwise win. The search must pass over it and go on to
  // the bare name.
  std::filesystem::create_directory(home.path() + "/.tolvane-cli.json");
  home.write(".tolvane-cli", "api_url: https://bare.test\n");
  const auto r = runCli({"version"}, inHome(home));
  EXPECT_EQ(r.err, usingLine(home.path() + "/.tolvane-cli"));
}

TEST(ConfigFileE2E, ExplicitFileIsShownAsPassedAndReplacesTheSearch) {
  TempDir home;
  // A valid home file: if the search still ran beside --config, its path would show up in standard
  // error.
  home.write(".tolvane-cli.yaml", "api_url: https://home.test\n");
  TempDir work;
  work.write("settings.yml", "api_url: https://yml.test\n");
  work.write("settings.env", "API_URL=https://env.test\n");
  auto opts = inHome(home);
  opts.cwd = work.path();
  // The flag is accepted before the command word, after it, and joined to its value with an equals
  // sign.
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
  // The leading "./" must survive in the message, so the path is not normalised before it is
  // printed.
  const auto env = runCli({"version", "--config", "./settings.env"}, opts);
  EXPECT_EQ(env.err, usingLine("./settings.env"));
}

TEST(ConfigFileE2E, ExplicitFileWithUnusableNameOrMissingIsIgnoredSilently) {
  TempDir home;
  // This file is usable, so the empty standard error below also proves that a rejected --config
  // does not fall back to the home search.
  home.write(".tolvane-cli.yaml", "api_url: https://home.test\n");
  TempDir work;
  // The content is valid YAML in each file, which leaves the name as the reason for refusal; the
  // upper-case .YML shows that the extension is matched by case.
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
  // The key stands before the unclosed bracket, so a parser message that quoted the text around
  // the error could carry it.
  home.write(".tolvane-cli.yaml", std::string("api_key: ") + kSecret + "\napi_url: [unclosed\n");
  const auto r = runCli({"version"}, inHome(home));
  EXPECT_EQ(r.out, kVersionLine);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(ConfigFileE2E, AnythingButARegularFileOfSaneSizeIsNotReadAndSaysWhy) {
  TempDir home;
  const std::string fifo = home.path() + "/.tolvane-cli.yaml";
  // A FIFO nobody writes to would block every command; /dev/zero never ends.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TempDir work;
  // The link has an acceptable name, so the refusal must come from the type of what it points to,
  // a character device.
  std::filesystem::create_symlink("/dev/zero", work.path() + "/zero.yaml");
  // The padding is a YAML comment of 2 << 20 = 2097152 bytes, so the file is well formed and is
  // refused for its size alone, being over 1048576.
  work.write("huge.yaml", "api_url: https://x.test\n# " + std::string(2 << 20, 'x') + "\n");
  auto opts = inHome(home);
  opts.cwd = work.path();
  // Bounds a run that blocks on the FIFO or keeps reading zeros, so it fails here instead of
  // hanging the suite.
  opts.timeoutSeconds = 10;
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"version"}, fifo + " is not a regular file"},
      {{"version", "--config", "zero.yaml"}, "zero.yaml is not a regular file"},
      {{"version", "--config", "huge.yaml"}, "huge.yaml is larger than 1048576 bytes"},
  };
  for (const auto& [args, why] : cases) {
    SCOPED_TRACE(args.back());
    const auto r = runCli(args, opts);
    EXPECT_EQ(r.out, kVersionLine);
    EXPECT_EQ(r.err, "Warning: configuration file not read: " + why + "\n");
    EXPECT_EQ(r.status, 0);
  }
  // Without the file's keys the command's own message follows the warning.
  opts.env["TOLVANE_API_URL"] = "https://x.test";
  const auto r = runCli({"sites", "list", "--config", "huge.yaml"}, opts);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.err.starts_with("Warning: configuration file not read: huge.yaml is larger than "
                        "1048576 bytes\nError: api_key is required"))
      << r.err;
}

// Which source won shows on the wire: each source points at its own path on the stand-in
// ("/env", "/file", "/flag") and carries its own key.
class ConfigPrecedenceE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty JSON list is enough for `sites list` to succeed, and it is what sentTo expects to
    // see printed.
    stub.handle([](const RecordedRequest&) { return StubResponse{.status = 200, .body = "[]"}; });
  }

  std::string url(const std::string& source) const { return stub.baseUrl() + "/" + source; }

  // The key names are parameters so that a test can change their case; the values stay the "/file"
  // URL and "file-key".
  void writeHomeFile(const std::string& urlKey = "api_url", const std::string& keyKey = "api_key") {
    home.write(".tolvane-cli.yaml", urlKey + ": " + url("file") + "\n" + keyKey + ": file-key\n");
  }

  // Runs `sites list` and returns the path prefix and key the portal saw.
  std::pair<std::string, std::string> sentTo(const std::vector<std::string>& args,
                                             const std::string& wantErr) {
    const auto r = runCli(args, opts);
    EXPECT_EQ(r.err, wantErr);
    EXPECT_EQ(r.out, "[]\n");
    EXPECT_EQ(r.status, 0);
    const auto got = stub.requests();
    // The stub's record must hold this run's request and no other, so a test that calls sentTo
    // repeatedly has to clear the record between calls. Returning an empty pair avoids reading
    // got[0] when nothing was sent.
    if (got.size() != 1) {
      ADD_FAILURE() << "requests sent: " << got.size();
      return {};
    }
    const std::string path = got[0].path();
    // For "/env/rest/v1/sites" the match is at 4 and the prefix is "/env". Without a match, find
    // gives npos and substr returns the whole path, which then shows in the failed comparison.
    const auto end = path.find("/rest/v1/sites");
    return {path.substr(0, end), got[0].header("Authorization")};
  }

  std::string homeFileLine() const { return usingLine(home.path() + "/.tolvane-cli.yaml"); }

  PortalStub stub;
  TempDir home;
  // Initialised from home, so it must stay declared after it: members are constructed in
  // declaration order.
  RunOptions opts = inHome(home);
};

TEST_F(ConfigPrecedenceE2E, MissingValuesNameApiUrlFirst) {
  const std::string urlMsg =
      "api_url is required (set TOLVANE_API_URL or api_url in ~/.tolvane-cli.yaml)";
  const std::string keyMsg =
      "api_key is required (set TOLVANE_API_KEY or api_key in ~/.tolvane-cli.yaml)";
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> extraArgs;
    std::string msg;
  };
  // With both values missing, the URL is the one named. In the last case an empty --api-url still
  // overrides the variable, whereas an empty TOLVANE_API_KEY, tested further down, gives way to
  // the file.
  const Case cases[] = {
      {"nothing configured", {}, {}, urlMsg},
      {"only the key", {{"TOLVANE_API_KEY", "k"}}, {}, urlMsg},
      {"only the url", {{"TOLVANE_API_URL", url("env")}}, {}, keyMsg},
      {"empty url flag hides the environment",
       {{"TOLVANE_API_URL", url("env")}, {"TOLVANE_API_KEY", "k"}},
       {"--api-url", ""},
       urlMsg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy for each case, so variables set for one do not leak into the next.
    auto runOpts = opts;
    for (const auto& [k, v] : c.env) runOpts.env[k] = v;
    std::vector<std::string> args{"sites", "list"};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    const auto r = runCli(args, runOpts);
    EXPECT_EQ(r.out, "");
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("Error: " + c.msg + "\n", 0), 0u) << r.err;
    // The message must appear a second time on a line of its own. The "Error: " line alone would
    // not satisfy this, because there a space, not a newline, precedes the message.
    EXPECT_TRUE(r.err.ends_with("\n" + c.msg + "\n")) << r.err;
    EXPECT_EQ(r.status, 1);
  }
  // Missing settings must be detected before anything goes out on the network.
  EXPECT_TRUE(stub.requests().empty());
}

TEST_F(ConfigPrecedenceE2E, EnvironmentBeatsFileWhichIsStillAnnounced) {
  writeHomeFile();
  opts.env["TOLVANE_API_URL"] = url("env");
  // URL and key are resolved separately: the prefix comes from the environment while the key still
  // comes from the file.
  EXPECT_EQ(sentTo({"sites", "list"}, homeFileLine()),
            (std::pair<std::string, std::string>{"/env", "Bearer file-key"}));
}

TEST_F(ConfigPrecedenceE2E, FlagBeatsEnvironmentAndFileAfterTheCommandWords) {
  writeHomeFile();
  opts.env["TOLVANE_API_URL"] = url("env");
  opts.env["TOLVANE_API_KEY"] = "env-key";
  EXPECT_EQ(
      sentTo({"sites", "list", "--api-url", url("flag"), "--api-key=flag-key"}, homeFileLine()),
      (std::pair<std::string, std::string>{"/flag", "Bearer flag-key"}));
}

TEST_F(ConfigPrecedenceE2E, EmptyKeyVariableLeavesTheFileKey) {
  writeHomeFile();
  opts.env["TOLVANE_API_KEY"] = "";
  EXPECT_EQ(sentTo({"sites", "list"}, homeFileLine()),
            (std::pair<std::string, std::string>{"/file", "Bearer file-key"}));
}

TEST_F(ConfigPrecedenceE2E, UpperCaseFileKeysServe) {
  writeHomeFile("API_URL", "Api_Key");
  EXPECT_EQ(sentTo({"sites", "list"}, homeFileLine()),
            (std::pair<std::string, std::string>{"/file", "Bearer file-key"}));
}

TEST_F(ConfigPrecedenceE2E, KeyReadFromAFileOthersCanReadIsWarnedAboutOnce) {
  // Whole-string comparison below enforces both the "once" and the order, warning after
  // announcement. The warning also depends on the home folder letting group or others in, as the
  // next test shows.
  const std::string warning =
      "Warning: " + home.path() + "/.tolvane-cli.yaml is readable by others; chmod 600 it\n";
  struct Case {
    std::filesystem::perms mode;
    std::map<std::string, std::string> env;
    std::vector<std::string> extraArgs;
    bool warned;
  };
  using std::filesystem::perms;
  const perms ownerOnly = perms::owner_read | perms::owner_write;
  // Read permission for either group or others is enough to warn, but only when the file's key is
  // the one in use.
  const Case cases[] = {
      {ownerOnly | perms::group_read | perms::others_read, {}, {}, true},
      {ownerOnly | perms::group_read, {}, {}, true},
      {ownerOnly | perms::others_read | perms::others_write, {}, {}, true},
      {ownerOnly, {}, {}, false},
      // The key given another way: the file's key is not used.
      {ownerOnly | perms::others_read, {{"TOLVANE_API_KEY", "env-key"}}, {}, false},
      {ownerOnly | perms::others_read, {}, {"--api-key", "flag-key"}, false},
  };
  writeHomeFile();
  for (const Case& c : cases) {
    // The trace prints the mode in decimal: 0644 appears as 420.
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Replaces the whole mode, so bits from the previous case do not linger.
    std::filesystem::permissions(home.path() + "/.tolvane-cli.yaml", c.mode);
    RunOptions run = opts;
    for (const auto& [k, v] : c.env) run.env[k] = v;
    std::vector<std::string> args{"sites", "list"};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    const auto r = runCli(args, run);
    EXPECT_EQ(r.err, homeFileLine() + (c.warned ? warning : ""));
    EXPECT_EQ(r.out, "[]\n");
    EXPECT_EQ(r.status, 0);
  }
  // A file without a key holds nothing to protect.
  home.write(".tolvane-cli.yaml", "api_url: " + url("file") + "\n");
  // Even mode 0777 brings no warning here, since the file no longer has an api_key.
  std::filesystem::permissions(home.path() + "/.tolvane-cli.yaml", perms::all);
  EXPECT_EQ(runCli({"version"}, opts).err, homeFileLine());
}

// Others cannot reach a file inside a folder they may not search (a new home on Debian is
// 0700): the file's own mode exposes nothing there.
TEST_F(ConfigPrecedenceE2E, NoKeyWarningInsideAFolderOthersCannotEnter) {
  using std::filesystem::perms;
  writeHomeFile();
  const std::string file = home.path() + "/.tolvane-cli.yaml";
  std::filesystem::permissions(
      file, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
  const std::string warning = "Warning: " + file + " is readable by others; chmod 600 it\n";
  // The file stays at 0644 throughout and just the folder varies. On a folder the execute bit
  // permits reaching entries by name, while the read bit merely lists them, so one execute bit for
  // group or others brings the warning back.
  const struct {
    perms folder;
    bool warned;
  } cases[] = {
      {perms::owner_all, false},
      {perms::owner_all | perms::group_read | perms::others_read, false},  // listed, not entered
      {perms::owner_all | perms::group_exec, true},
      {perms::owner_all | perms::others_exec, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.folder));
    std::filesystem::permissions(home.path(), c.folder);
    EXPECT_EQ(runCli({"sites", "list"}, opts).err, homeFileLine() + (c.warned ? warning : ""));
  }
  std::filesystem::permissions(home.path(), perms::owner_all | perms::group_read |
                                                perms::group_exec | perms::others_read |
                                                perms::others_exec);
}

TEST_F(ConfigPrecedenceE2E, ExplicitJsonDotenvAndTomlFilesAreReadByTheirFormat) {
  TempDir work;
  opts.cwd = work.path();
  // Each sample uses syntax particular to its format: `export`, quotes and a trailing comment in
  // dotenv, both string styles in TOML. An explicit file is parsed by its extension, unlike the
  // home search, which reads what it finds as YAML.
  const std::pair<const char*, std::string> files[] = {
      {"s.json", R"({"api_url": ")" + url("file") + R"(", "API_KEY": "file-key"})"},
      {"s.env", "export API_URL=" + url("file") + "\nAPI_KEY=\"file-key\" # from the vault\n"},
      {"s.toml", "api_url = \"" + url("file") + "\"\napi_key = 'file-key'\n"},
  };
  for (const auto& [name, content] : files) {
    SCOPED_TRACE(name);
    work.write(name, content);
    // sentTo insists on exactly one recorded request, so those of the previous format must go
    // first.
    stub.clearRequests();
    EXPECT_EQ(sentTo({"sites", "list", "--config", name}, usingLine(name)),
              (std::pair<std::string, std::string>{"/file", "Bearer file-key"}));
  }
}

}  // namespace
}  // namespace tolvane::testing
