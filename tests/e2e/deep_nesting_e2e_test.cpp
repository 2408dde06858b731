// Answers nested as deep as the reader accepts print as JSON and as a table from a program
// whose stack is small (1 MiB, as a Windows main thread has); deeper ones print as they
// came, as any text that is not JSON does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/json.h"
#include "tests/support/nesting.h"
#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

TEST(DeepNestingE2E, PrintsAsDeepAsTheReaderAcceptsOnASmallStack) {
  const auto limit = static_cast<std::size_t>(json::kMaxDepth);
  const Nesting shape{"ao"};
  std::string answer;
  PortalStub stub;
  stub.handle([&](const RecordedRequest&) { return StubResponse{.body = answer}; });
  RunOptions opts;
  opts.env = {{"TOLVANE_API_URL", stub.baseUrl()}, {"TOLVANE_API_KEY", "k"}};
  opts.stackLimit = std::size_t{1} << 20;
  for (const std::size_t depth :
       {std::size_t{1001}, limit - 1, limit, limit + 1, std::size_t{100000}}) {
    const bool accepted = depth <= limit;
    // The table's listing and its record are two of the levels.
    const std::string listing = "[{\"id\":1,\"deep\":" + shape.body(depth - 2) + "}]";
    struct Case {
      std::vector<std::string> args;
      std::string body;
      std::string whenAccepted;
    };
    const Case cases[] = {
        {{"sites", "list"}, shape.body(depth), accepted ? shape.indented(depth) : ""},
        {{"sites", "list", "--format", "table", "--columns", "id,deep"},
         listing,
         "id  deep\n1   " + shape.cell(depth - 2) + "\n"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(depth) + " " + c.args.back());
      answer = c.body;
      const auto r = runCli(c.args, opts);
      EXPECT_EQ(r.status, 0) << r.err;
      // Compared as a whole: a difference in hundreds of megabytes would print them all.
      EXPECT_TRUE(r.out == (accepted ? c.whenAccepted : c.body + "\n"))
          << r.out.size() << " bytes, the first " << r.out.substr(0, 200);
    }
  }
}

}  // namespace
}  // namespace tolvane::testing
