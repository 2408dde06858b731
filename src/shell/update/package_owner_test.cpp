/*
 * Builds a small folder tree with a linked bin and one package list, then asks packageOwns about
 * the listed path, two other spellings of it, an unlisted copy of the same name and a package
 * without a list.
 */
#include "shell/update/package_owner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run_cli.h"

namespace tolvane::shell {
namespace {

TEST(PackageOwns, MatchesTheListedFileThroughSymbolicLinks) {
  testing::TempDir dir;
  const std::string bin = dir.path() + "/usr/bin";
  std::filesystem::create_directories(bin);
  const std::string program = dir.write("usr/bin/tolvane-cli", "program");
  // A merged /usr: bin is a link to usr/bin, as on current Debian.
  std::filesystem::create_directory_symlink(bin, dir.path() + "/bin");
  const std::string info = dir.path() + "/info";
  std::filesystem::create_directories(info);
  // The list starts with folder lines, as dpkg's own lists do, so a match has to come from the
  // program's line at the end.
  dir.write("info/tolvane-cli.list", "/.\n" + dir.path() + "/usr\n" + program + "\n");

  struct Case {
    std::string package;
    std::string path;
    bool owned;
  } cases[] = {
      {"tolvane-cli", program, true},
      {"tolvane-cli", dir.path() + "/bin/tolvane-cli", true},
      {"tolvane-cli", dir.path() + "/usr/bin/../bin/tolvane-cli", true},
      {"tolvane-cli", dir.write("home/me/tolvane-cli", "own copy"), false},
      {"other-package", program, false},  // no list for it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(packageOwns(c.package, c.path, info), c.owned) << c.package << " " << c.path;
  }
}

}  // namespace
}  // namespace tolvane::shell
