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

// A reader that leaves while the program writes a large answer, early or late, is gone as
// much as one that never read.
TEST(GoneReaderE2E, AReaderLeavingMidOutputEndsItQuietly) {
  std::string listing = "[";
  for (int i = 0; i < 500000; ++i) {
    listing += (i ? "," : "") + std::string(R"({"id":"a-)") + std::to_string(i) +
               R"(","name":"Anna Lindqvist","email":"anna@example.test","note":"x"})";
  }
  listing += "]";
  ASSERT_GT(listing.size(), std::size_t{30} << 20);
  PortalStub stub;
  stub.handle([&](const RecordedRequest&) { return StubResponse{.body = listing}; });
  RunOptions whole;
  whole.env = {{"TOLVANE_API_URL", stub.baseUrl()}, {"TOLVANE_API_KEY", "k"}};
  const std::size_t size = runCli({"accounts", "list"}, whole).out.size();
  ASSERT_GT(size, std::size_t{50} << 20);
  for (std::size_t after : {std::size_t{10}, std::size_t{64} << 10, std::size_t{1} << 20,
                            size - (std::size_t{1} << 20), size - 100}) {
    SCOPED_TRACE(after);
    RunOptions opts = whole;
    opts.readerLeavesAfter = after;
    const auto r = runCli({"accounts", "list"}, opts);
    EXPECT_EQ(r.err, "");
    // The last bytes may all fit the pipe's buffer before the reader leaves: then the
    // program has nothing left to write and ends as usual.
    if (after == size - 100) {
      EXPECT_TRUE(r.status == 141 || r.status == 0) << r.status;
    } else {
      EXPECT_EQ(r.status, 141);
    }
    EXPECT_EQ(r.out.size(), after);
  }
}

}  // namespace
}  // namespace tolvane::testing
