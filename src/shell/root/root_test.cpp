// The whole program run in process: each run gets its own RunContext and its own tree, so what one
// run parsed or read can never reach the next.
#include "shell/root/root.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::shell {
namespace {

// What one run left behind; the status starts at -1 so that an unset one cannot pass for success.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The streams are declared before the context that writes to them, so they outlive it, and their
// text is copied out once Execute has returned.
Outcome execute(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  RunContext run(out, err);
  Outcome o;
  o.status = Execute(run, args);
  o.out = out.str();
  o.err = err.str();
  return o;
}

// The environment is shared by the whole process, so the API variables are cleared both before and
// after each test. The home folder and the stub are new for each test, as the fixture is.
class RootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty folder as home keeps the configuration file of whoever runs the tests out of the
    // results.
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("TOLVANE_API_URL");
    unsetenv("TOLVANE_API_KEY");
    stub.on("GET", "/rest/v1/sites", {.status = 200, .body = R"([{"id":"s1","name":"Oslo"}])"});
  }
  void TearDown() override {
    unsetenv("TOLVANE_API_URL");
    unsetenv("TOLVANE_API_KEY");
  }

  testing::TempDir home;
  testing::PortalStub stub;
};

TEST_F(RootTest, ARunKeepsNothingOfTheRunBefore) {
  const Outcome first = execute({"sites", "list", "--api-url", stub.baseUrl(), "--api-key", "k",
                                 "--format", "table", "--name-cont", "Os", "--filter", "a_eq=1"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "id  name\ns1  Oslo\n");

  // The same command without flags: no URL or key, no filters, JSON again.
  const Outcome bare = execute({"sites", "list"});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err.substr(0, bare.err.find('\n')),
            "Error: api_url is required (set TOLVANE_API_URL or api_url in ~/.tolvane-cli.yaml)");

  // URL and key now come from the environment, so this run succeeds and shows that format and
  // filters fell back to their defaults.
  setenv("TOLVANE_API_URL", stub.baseUrl().c_str(), 1);
  setenv("TOLVANE_API_KEY", "k", 1);
  const Outcome again = execute({"sites", "list"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "[\n  {\n    \"id\": \"s1\",\n    \"name\": \"Oslo\"\n  }\n]\n");
  const auto sent = stub.requests();
  // Two requests for three runs: the one without a URL failed before sending.
  ASSERT_EQ(sent.size(), 2u);
  // The raw filter makes the query be rebuilt with sorted keys, so a_eq comes before name_cont
  // although it was given last.
  EXPECT_EQ(sent[0].target, "/rest/v1/sites?q%5Ba_eq%5D=1&q%5Bname_cont%5D=Os");
  EXPECT_EQ(sent[1].target, "/rest/v1/sites");
}

// A flag counts as given once it is on the command line, even with an empty value; such a value
// replaces the variable and then fails as missing.
TEST_F(RootTest, OnlyAGivenFlagHidesTheEnvironment) {
  setenv("TOLVANE_API_URL", stub.baseUrl().c_str(), 1);
  setenv("TOLVANE_API_KEY", "env-key", 1);
  struct Case {
    std::vector<std::string> flags;
    std::optional<std::string> failure;  // the message, when the run fails
    std::string bearer;                  // the key sent, when it does not
  };
  const Case cases[] = {
      {{}, std::nullopt, "Bearer env-key"},
      {{"--api-key", "flag-key"}, std::nullopt, "Bearer flag-key"},
      {{"--api-key="},
       "api_key is required (set TOLVANE_API_KEY or api_key in ~/.tolvane-cli.yaml)",
       ""},
      {{"--api-url", ""},
       "api_url is required (set TOLVANE_API_URL or api_url in ~/.tolvane-cli.yaml)",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    // The cases share one stub, so the counts below need a fresh start.
    stub.clearRequests();
    std::vector<std::string> args = {"sites", "list"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const Outcome o = execute(args);
    if (c.failure) {
      EXPECT_EQ(o.status, 1);
      // Takes the last line of the error output: the search starts one character before the final
      // newline and so finds the newline that ends the line before it.
      EXPECT_EQ(o.err.substr(o.err.rfind('\n', o.err.size() - 2) + 1), *c.failure + "\n");
      EXPECT_EQ(stub.requestCount(), 0u);
    } else {
      EXPECT_EQ(o.status, 0) << o.err;
      ASSERT_EQ(stub.requestCount(), 1u);
      EXPECT_EQ(stub.requests()[0].header("Authorization"), c.bearer);
    }
  }
}

TEST_F(RootTest, FailuresArePrintedTwiceAndGiveTheirExitStatus) {
  stub.on("GET", "/rest/v1/sites/x", {.status = 404, .body = R"({"message":"no such site"})"});
  setenv("TOLVANE_API_URL", stub.baseUrl().c_str(), 1);
  setenv("TOLVANE_API_KEY", "k", 1);
  const Outcome o = execute({"sites", "get", "x"});
  // The status is the exit code carried by the error; without one Execute would return 1.
  EXPECT_EQ(o.status, 4);
  EXPECT_EQ(o.out, "");
  // Searching backwards from position 0 can match only there, which makes this a test of the
  // prefix.
  EXPECT_EQ(o.err.rfind("Error: API error 404: no such site\nUsage:\n", 0), 0u) << o.err;
  // The expected ending is 30 characters: two newlines, the 27 of the bare message and its
  // newline.
  EXPECT_EQ(o.err.substr(o.err.size() - 30), "\n\nAPI error 404: no such site\n");
}

}  // namespace
}  // namespace tolvane::shell
