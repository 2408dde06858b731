// The file operations of the self-update on Windows, run under wine in the Linux CI.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/files/files.h"
#include "platform/files/fs_path.h"
#include "platform/files/replace.h"
#include "tests/support/run_cli.h"

namespace tolvane::files {
namespace {

namespace fs = std::filesystem;
using tolvane::testing::TempDir;

TEST(WindowsReplace, WritesRenamesAndRemovesUnderUtf8Names) {
  TempDir dir;
  const std::string program = dir.path() + "\\Zo\xc3\xab\xe2\x86\x92.exe";  // Zoë→.exe
  const std::string bytes("MZ\r\n\0\n\x1a tail", 12);
  dir.write("stale", "old bytes, longer than the new ones");
  const std::string stale = dir.path() + "\\stale";

  ASSERT_TRUE(writeExecutable(program, bytes).ok());
  EXPECT_TRUE(fs::is_regular_file(fs::path(dir.path()) / L"Zo\u00eb\u2192.exe"));
  EXPECT_EQ(readFile(program).value(), bytes);

  ASSERT_TRUE(writeExecutable(stale, bytes).ok());
  EXPECT_EQ(readFile(stale).value(), bytes);

  ASSERT_TRUE(renamePath(program, stale).ok());
  EXPECT_FALSE(isFileNotFolder(program));
  EXPECT_EQ(readFile(stale).value(), bytes);

  fs::create_directory(fsPath(dir.path() + "\\empty \xc3\xa9"));
  EXPECT_TRUE(removePath(stale).ok());
  EXPECT_TRUE(removePath(dir.path() + "\\empty \xc3\xa9").ok());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(WindowsReplace, ErrorsNameOperationAndPathsWithTheSystemsReason) {
  TempDir dir;
  const std::string missing = dir.path() + "\\no\\such";
  fs::create_directories(dir.path() + "\\full\\x");
  struct Case {
    Status status;
    std::string start;
  };
  const Case cases[] = {
      {writeExecutable(missing, "x"), "open " + missing + ": "},
      {renamePath(missing, dir.path() + "\\b"), "rename " + missing + " " + dir.path() + "\\b: "},
      {removePath(dir.path() + "\\full"), "remove " + dir.path() + "\\full: "},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.status.ok()) << c.start;
    const std::string& msg = c.status.error().msg;
    ASSERT_GT(msg.size(), c.start.size()) << msg;
    EXPECT_EQ(msg.substr(0, c.start.size()), c.start);
    const char first = msg[c.start.size()];
    EXPECT_FALSE(first >= 'A' && first <= 'Z') << msg;
    EXPECT_NE(msg.back(), '.') << msg;
    EXPECT_NE(msg.back(), '\n') << msg;
  }
}

TEST(WindowsReplace, HidesAFile) {
  TempDir dir;
  const std::string path = dir.write("tolvane-cli.exe.old", "x");
  const auto attributes = [&] { return GetFileAttributesW(fsPath(path).c_str()); };
  ASSERT_NE(attributes(), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes() & FILE_ATTRIBUTE_HIDDEN, 0u);
  setHidden(path);
  EXPECT_NE(attributes() & FILE_ATTRIBUTE_HIDDEN, 0u);
  setHidden(dir.path() + "\\missing");  // ignored, as hiding is cosmetic
}

}  // namespace
}  // namespace tolvane::files
