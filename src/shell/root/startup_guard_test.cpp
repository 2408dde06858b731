#include "shell/root/startup_guard.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tolvane::shell {
namespace {

TEST(FileManagerGuard, RefusesOnlyAStartByTheFileManager) {
  struct Case {
    Result<std::string> parent;
    bool refused;
  };
  const Case cases[] = {
      {std::string("explorer.exe"), true},
      {std::string("cmd.exe"), false},
      {std::string("powershell.exe"), false},
      // The name must match exactly: another spelling is another program.
      {std::string("Explorer.EXE"), false},
      {std::string("explorer.exe.exe"), false},
      {std::string(""), false},
      {Error::plain("the parent process has ended"), false},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    int pauses = 0;
    const bool refused = refuseFileManagerStart({[&] { return c.parent; }, err, [&] { ++pauses; }});
    const std::string name = c.parent.ok() ? c.parent.value() : c.parent.error().msg;
    EXPECT_EQ(refused, c.refused) << name;
    EXPECT_EQ(pauses, c.refused ? 1 : 0) << name;
    EXPECT_EQ(err.str(), c.refused ? "This is a command line tool.\n\nYou need to open cmd.exe and "
                                     "run it from there.\n"
                                   : "")
        << name;
  }
}

}  // namespace
}  // namespace tolvane::shell
