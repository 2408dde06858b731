// What only the Windows program does, run under wine (scripts/test-windows.sh sets
// TOLVANE_CLI_LAUNCHER). Skipped when the Linux program is under test.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

class WindowsProgramE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (envOr("TOLVANE_CLI_LAUNCHER").empty()) GTEST_SKIP() << "the Linux program is under test";
  }
};

TEST_F(WindowsProgramE2E, StartedFromTheFileManagerItExplainsWaitsAndFails) {
  // explorer.exe here is a launcher that starts the program as its child.
  const std::string fileManager = envOr("TOLVANE_FILE_MANAGER");
  ASSERT_FALSE(fileManager.empty()) << "TOLVANE_FILE_MANAGER names the explorer.exe launcher";
  const auto start = std::chrono::steady_clock::now();
  const auto r = runProgram(fileManager, {cliPath(), "version"});
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_GE(waited, std::chrono::seconds(5));
}

TEST_F(WindowsProgramE2E, SearchesTheUserProfileFolderNotHome) {
  // wine keeps the profile inside its prefix, named after the Unix user.
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  const fs::path profile = fs::path(envOr("WINEPREFIX")) / "drive_c" / "users" / user->pw_name;
  ASSERT_TRUE(fs::is_directory(profile)) << profile;
  const fs::path file = profile / ".tolvane-cli.yaml";
  ASSERT_FALSE(fs::exists(file)) << "left over from an earlier run: " << file;
  { std::ofstream(file) << "api_url: https://profile.test\n"; }
  TempDir home;
  home.write(".tolvane-cli.json", "api_url: https://home.test\n");
  RunOptions opts;
  opts.env["HOME"] = home.path();
  const auto r = runCli({"version"}, opts);
  fs::remove(file);
  EXPECT_EQ(r.out, "tolvane-cli 1.21.0\n");
  EXPECT_EQ(r.err, std::string("Using config file: C:\\users\\") + user->pw_name +
                       "\\.tolvane-cli.yaml\n");
  EXPECT_EQ(r.status, 0);
}

// The shells' scripts cannot start a Windows program from Linux, so completion is asked the
// way they ask it: the hidden command, whose ID answers come over WinHTTP.
TEST_F(WindowsProgramE2E, IdCompletionAsksThePortalWithinItsLimit) {
  PortalStub stub;
  stub.on("GET", "/rest/v1/sites",
          {.body = R"([{"id":"s1","name":"Main street"},{"id":"s2","name":"Ann\u00e9x"}])"});
  stub.on("GET", "/rest/v1/floors",
          {.body = R"([{"id":"f1"}])", .delayBeforeHeaders = std::chrono::seconds(30)});
  RunOptions opts;
  opts.env["TOLVANE_API_URL"] = stub.baseUrl();
  opts.env["TOLVANE_API_KEY"] = "secret";
  const auto ids = runCli({"__complete", "sites", "get", "s"}, opts);
  EXPECT_EQ(ids.out, "s1\tMain street\ns2\tAnn\u00e9x\n:4\n");
  EXPECT_EQ(ids.status, 0);
  ASSERT_EQ(stub.requests().size(), 1u);
  EXPECT_EQ(stub.requests()[0].target, "/rest/v1/sites?per_page=100");
  EXPECT_EQ(stub.requests()[0].header("Authorization"), "Bearer secret");

  const auto start = std::chrono::steady_clock::now();
  const auto slow = runCli({"__complete", "entrances", "list", "--floor-id-eq", ""}, opts);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(slow.out, ":4\n");
  EXPECT_EQ(slow.err, "");
}

// What the PowerShell script sends: the words as typed, quotes on, and an empty word as ''.
TEST_F(WindowsProgramE2E, PowerShellCompletionReadsQuotedWordsAndQuotesItsCandidates) {
  PortalStub stub;
  stub.on("GET", "/rest/v1/sites", {.body = R"([{"id":"s 1","name":"Main"},{"id":"s2"}])"});
  TempDir dir;
  const std::string config =
      dir.write("My Configs/t.yaml", "api_url: " + stub.baseUrl() + "\napi_key: k\n");
  // wine shows the Unix root as drive Z:.
  std::string windowsPath = "Z:" + config;
  for (char& c : windowsPath) c = c == '/' ? '\\' : c;
  RunOptions opts;
  opts.env["TOLVANE_COMPLETE_SHELL"] = "powershell";
  const auto ids =
      runCli({"__complete", "--config", "'" + windowsPath + "'", "sites", "get", "''"}, opts);
  EXPECT_EQ(ids.out, "'s 1'\tMain\ns2\n:4\n");
  EXPECT_EQ(ids.status, 0);
  const auto sort = runCli({"__complete", "sites", "list", "--sort", "'name d"}, opts);
  EXPECT_EQ(sort.out, "'name desc'\n:4\n");
}

TEST_F(WindowsProgramE2E, HttpsToAPlainHttpPortFailsInWords) {
  PortalStub stub;
  stub.handle([](const RecordedRequest&) { return StubResponse{.body = "[]"}; });
  RunOptions opts;
  opts.env["TOLVANE_API_URL"] = "https://127.0.0.1:" + std::to_string(stub.port());
  opts.env["TOLVANE_API_KEY"] = "k";
  const auto r = runCli({"sites", "list"}, opts);
  EXPECT_NE(r.err.find("TLS handshake failed: is the server speaking HTTPS on this port?\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("WinHTTP error"), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace tolvane::testing
