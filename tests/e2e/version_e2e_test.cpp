/*
 * Runs the program with `version` and pins its exact output, silent standard error and status 0.
 */
#include <gtest/gtest.h>

#include "tests/support/run_cli.h"

namespace tolvane::testing {

TEST(VersionE2E, PrintsNameAndVersion) {
  const auto r = runCli({"version"});
  EXPECT_EQ(r.out, "tolvane-cli 1.21.0\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace tolvane::testing
