// The file operations of the self-update on Windows, run under wine in the Linux CI.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/files/files.h"
#include "platform/files/folder_lock.h"
#include "platform/files/fs_path.h"
#include "platform/files/replace.h"
#include "tests/support/run_cli.h"

namespace tolvane::files {
namespace {

namespace fs = std::filesystem;
using tolvane::testing::TempDir;

// Takes a program through writing, renaming and removal under a name outside ASCII, which comes
// out right only if each step converts UTF-8 to wide text.
TEST(WindowsReplace, WritesRenamesAndRemovesUnderUtf8Names) {
  TempDir dir;
  const std::string program = dir.path() + "\\Zo\xc3\xab\xe2\x86\x92.exe";  // Zoë→.exe
  // Twelve bytes that text mode would spoil: line ends would be translated and 0x1a taken as the
  // end of the file. The NUL would cut a plain C string short.
  const std::string bytes("MZ\r\n\0\n\x1a tail", 12);
  // 35 bytes against the 12 new ones, so a missing truncation would leave a tail.
  dir.write("stale", "old bytes, longer than the new ones");
  const std::string stale = dir.path() + "\\stale";

  ASSERT_TRUE(writeExecutable(program, bytes).ok());
  // Looks the file up by a wide literal, independent of the conversion under test; a wrong
  // conversion used by both writer and reader would otherwise go unnoticed.
  EXPECT_TRUE(fs::is_regular_file(fs::path(dir.path()) / L"Zo\u00eb\u2192.exe"));
  EXPECT_EQ(readFile(program, UINTMAX_MAX).value(), bytes);

  ASSERT_TRUE(writeExecutable(stale, bytes).ok());
  EXPECT_EQ(readFile(stale, UINTMAX_MAX).value(), bytes);

  // The target exists already, so this also covers replacement.
  ASSERT_TRUE(renamePath(program, stale).ok());
  EXPECT_FALSE(isFileNotFolder(program));
  EXPECT_EQ(readFile(stale, UINTMAX_MAX).value(), bytes);

  fs::create_directory(fsPath(dir.path() + "\\empty \xc3\xa9"));
  EXPECT_TRUE(removePath(stale).ok());
  EXPECT_TRUE(removePath(dir.path() + "\\empty \xc3\xa9").ok());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(WindowsReplace, TemporaryProgramsGetNamesOfTheirOwn) {
  TempDir dir;
  const std::string prefix = dir.path() + "\\.tolvane-cli.exe.new.";
  const auto first = writeTempExecutable(prefix, "MZ one");
  const auto second = writeTempExecutable(prefix, "MZ two");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first.value(), second.value());
  EXPECT_EQ(readFile(second.value(), UINTMAX_MAX).value(), "MZ two");
  auto names = listFolder(dir.path()).value();
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].rfind(".tolvane-cli.exe.new.", 0), 0u) << names[0];
  // The prefix plus six random characters, with nothing appended.
  EXPECT_EQ(names[0].size(), std::string(".tolvane-cli.exe.new.").size() + 6);
}

TEST(WindowsReplace, FolderLockExcludesASecondHolderUntilReleased) {
  TempDir dir;
  {
    auto held = lockFolder(dir.path(), std::chrono::milliseconds(0));
    ASSERT_TRUE(held.ok()) << held.error().msg;
    // Must fail although it comes from the same process: the lock file is opened without sharing,
    // which shuts out any second open.
    const auto second = lockFolder(dir.path(), std::chrono::milliseconds(200));
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().msg, "lock " + dir.path() + ": held by another process");
  }
  // The wait leaves time for the system to finish deleting the first lock file, during which an
  // open may be refused.
  EXPECT_TRUE(lockFolder(dir.path(), std::chrono::milliseconds(1000)).ok());
  EXPECT_TRUE(fs::is_empty(dir.path()));  // the lock file goes with the lock
}

// The system's wording is not compared, only its form: a reason must follow the expected start,
// without a leading capital, closing period or line end.
TEST(WindowsReplace, ErrorsNameOperationAndPathsWithTheSystemsReason) {
  TempDir dir;
  const std::string missing = dir.path() + "\\no\\such";
  fs::create_directories(dir.path() + "\\full\\x");
  struct Case {
    Status status;
    std::string start;
  };
  // The operations run while this array is built, so all three have finished before the first
  // check.
  const Case cases[] = {
      {writeExecutable(missing, "x"), "open " + missing + ": "},
      {renamePath(missing, dir.path() + "\\b"), "rename " + missing + " " + dir.path() + "\\b: "},
      {removePath(dir.path() + "\\full"), "remove " + dir.path() + "\\full: "},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.status.ok()) << c.start;
    const std::string& msg = c.status.error().msg;
    // Guarantees a non-empty reason, which the index below relies on.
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
  // INVALID_FILE_ATTRIBUTES has every bit set and would pass for hidden, so it is ruled out first.
  ASSERT_NE(attributes(), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes() & FILE_ATTRIBUTE_HIDDEN, 0u);
  setHidden(path);
  EXPECT_NE(attributes() & FILE_ATTRIBUTE_HIDDEN, 0u);
  setHidden(dir.path() + "\\missing");  // ignored, as hiding is cosmetic
}

}  // namespace
}  // namespace tolvane::files
