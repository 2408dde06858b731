#include "shell/update/installer_owner.h"

#include <gtest/gtest.h>

namespace tolvane::shell {
namespace {

TEST(InInstallerFolder, OnlyTheProgramDirectlyInTheRecordedFolder) {
  const std::string folder = "C:\\Program Files\\tolvane-cli\\";
  struct Case {
    std::string path;
    bool owned;
  } cases[] = {
      {"C:\\Program Files\\tolvane-cli\\tolvane-cli.exe", true},
      {"c:\\PROGRAM FILES\\Tolvane-CLI\\tolvane-cli.exe", true},
      {"C:/Program Files/tolvane-cli/tolvane-cli.exe", true},
      // A copy elsewhere, below the folder or in a folder that merely starts alike is the
      // user's own and updates itself.
      {"C:\\Users\\me\\scoop\\apps\\tolvane-cli\\current\\tolvane-cli.exe", false},
      {"C:\\Program Files\\tolvane-cli\\old\\tolvane-cli.exe", false},
      {"C:\\Program Files\\tolvane-cli2\\tolvane-cli.exe", false},
      {"tolvane-cli.exe", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inInstallerFolder(c.path, folder), c.owned) << c.path;
    EXPECT_EQ(inInstallerFolder(c.path, "C:\\Program Files\\tolvane-cli"), c.owned) << c.path;
  }
  EXPECT_FALSE(inInstallerFolder("C:\\Program Files\\tolvane-cli\\tolvane-cli.exe", ""));
}

}  // namespace
}  // namespace tolvane::shell
