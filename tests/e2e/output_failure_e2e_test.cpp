// Output that cannot be written is a failure, whatever the command: a full disk, or standard
// output closed before the program started. A reader that has gone is not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

using ::testing::HasSubstr;

TEST(OutputFailureE2E, EveryPrintingCommandFailsWhenItsOutputIsLost) {
  PortalStub stub;
  stub.handle([](const RecordedRequest&) { return StubResponse{.body = R"([{"id":"s-1"}])"}; });
  const std::vector<std::vector<std::string>> commands = {
      {"version"},
      {"help"},
      {"--help"},
      {"sites", "list", "--help"},
      {"completion", "bash"},
      {"__complete", "si"},
      {"sites", "list"},
      {"sites", "list", "--format", "table"},
  };
  const std::pair<RunOptions::Stdout, const char*> outputs[] = {
      {RunOptions::Stdout::Full, "write output: No space left on device"},
      {RunOptions::Stdout::Closed, "write output: Bad file descriptor"},
  };
  for (const auto& [stdoutTo, reason] : outputs) {
    for (const auto& args : commands) {
      SCOPED_TRACE(args.front() + " " + args.back() + " / " + reason);
      RunOptions opts;
      opts.env = {{"TOLVANE_API_URL", stub.baseUrl()}, {"TOLVANE_API_KEY", "k"}};
      opts.stdoutTo = stdoutTo;
      const auto r = runCli(args, opts);
      EXPECT_EQ(r.status, 1);
      EXPECT_THAT(r.err, HasSubstr("Error: " + std::string(reason) + "\n"));
    }
  }
}

// A reader that stops early (`| head`, `| Select-Object -First 5`) is no failure of the
// program: it ends quietly with the status the broken-pipe signal gives on Unix, on every
// platform (the Windows program ends itself with that status).
TEST(GoneReaderE2E, OutputToAPipeWithoutReaderEndsQuietly) {
  PortalStub stub;
  stub.handle([](const RecordedRequest&) { return StubResponse{.body = R"([{"id":"s-1"}])"}; });
  const std::vector<std::vector<std::string>> commands = {
      {"version"},
      {"sites", "list", "--help"},
      {"__complete", "si"},
      {"sites", "list", "--all"},
      {"sites", "list", "--format", "table"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front() + " " + args.back());
    RunOptions opts;
    opts.env = {{"TOLVANE_API_URL", stub.baseUrl()}, {"TOLVANE_API_KEY", "k"}};
    opts.stdoutTo = RunOptions::Stdout::ReaderGone;
    const auto r = runCli(args, opts);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 141);
  }
}

}  // namespace
}  // namespace tolvane::testing
