/*
 * Runs the POSIX replacement operations on real files and reads the results back with readFile,
 * listFolder and stat. The tests of the two writers check content and permission bits, partly
 * under a hostile umask and over an existing file. The others check that names, renames and
 * removals take effect and that error messages have their exact wording.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/replace.h"
#include "tests/support/run_cli.h"

namespace tolvane::files {
namespace {

namespace fs = std::filesystem;
using tolvane::testing::TempDir;

// Permission bits with setuid, setgid and sticky; the mask drops the file type, so a result
// compares directly with 0755.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(WriteExecutable, ReplacesContentAndModeWhateverUmaskAndOldFile) {
  TempDir dir;
  // The old file is longer than the new content, so leftover bytes would show if it were not
  // emptied.
  const auto path = dir.write(".prog.new", std::string(5000, 'o'));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  // This umask would cut 0755 to 0700, and the old file has mode 0600; neither may show in the
  // result. The umask belongs to the whole process, so it is put back before an assertion can
  // leave the test.
  const mode_t oldMask = ::umask(077);
  // Nine bytes: three, a NUL and five. The length keeps the part after the NUL.
  const auto st = writeExecutable(path, std::string("new\0bytes", 9));
  ::umask(oldMask);
  ASSERT_TRUE(st.ok()) << st.error().msg;
  EXPECT_EQ(readFile(path, UINTMAX_MAX).value(), std::string("new\0bytes", 9));
  EXPECT_EQ(modeOf(path), 0755u);
}

TEST(WriteExecutable, CreatesMissingFile) {
  TempDir dir;
  const auto path = dir.path() + "/fresh";
  ASSERT_TRUE(writeExecutable(path, "x").ok());
  EXPECT_EQ(readFile(path, UINTMAX_MAX).value(), "x");
  EXPECT_EQ(modeOf(path), 0755u);
}

TEST(WriteTempExecutable, CreatesAFreshFileForEveryCall) {
  TempDir dir;
  const mode_t oldMask = ::umask(077);
  const auto a = writeTempExecutable(dir.path() + "/.prog.new.", "first");
  const auto b = writeTempExecutable(dir.path() + "/.prog.new.", "second");
  ::umask(oldMask);
  ASSERT_TRUE(a.ok()) << a.error().msg;
  ASSERT_TRUE(b.ok()) << b.error().msg;
  EXPECT_NE(a.value(), b.value());
  for (const auto& [path, content] :
       {std::pair{a.value(), "first"}, std::pair{b.value(), "second"}}) {
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(path.rfind(dir.path() + "/.prog.new.", 0), 0u) << path;
    // "/.prog.new." has 11 characters, followed by the 6 random ones.
    EXPECT_EQ(path.size(), dir.path().size() + 11 + 6) << path;
    EXPECT_EQ(readFile(path, UINTMAX_MAX).value(), content);
    EXPECT_EQ(modeOf(path), 0755u);
  }
}

TEST(WriteTempExecutable, MissingFolderIsAnError) {
  TempDir dir;
  const auto got = writeTempExecutable(dir.path() + "/no/.prog.new.", "x");
  ASSERT_FALSE(got.ok());
  // The message shows the pattern with its X's, since no name was ever settled on.
  EXPECT_EQ(got.error().msg,
            "create " + dir.path() + "/no/.prog.new.XXXXXX: no such file or directory");
}

TEST(ListFolder, NamesEveryEntryOnce) {
  TempDir dir;
  dir.write("a", "");
  dir.write(".hidden", "");
  fs::create_directory(dir.path() + "/sub");
  auto names = listFolder(dir.path());
  ASSERT_TRUE(names.ok()) << names.error().msg;
  // listFolder promises no order, so the names are sorted before they are compared. The dot sorts
  // before the letters.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "a", "sub"}));
  EXPECT_FALSE(listFolder(dir.path() + "/missing").ok());
}

TEST(FileOperationErrors, NameOperationPathsAndReasonInLowerCase) {
  TempDir dir;
  const auto missing = dir.path() + "/no/such";
  // The entry x keeps "full" from being empty, which makes the removal below fail.
  fs::create_directories(dir.path() + "/full/x");

  const auto w = writeExecutable(missing, "x");
  ASSERT_FALSE(w.ok());
  EXPECT_EQ(w.error().msg, "open " + missing + ": no such file or directory");

  const auto r = renamePath(missing, dir.path() + "/b");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().msg,
            "rename " + missing + " " + dir.path() + "/b: no such file or directory");

  const auto d = removePath(dir.path() + "/full");
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().msg, "remove " + dir.path() + "/full: directory not empty");
}

TEST(RenamePath, ReplacesExistingTarget) {
  TempDir dir;
  const auto from = dir.write("a", "A");
  const auto to = dir.write("b", "B");
  ASSERT_TRUE(renamePath(from, to).ok());
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(readFile(to, UINTMAX_MAX).value(), "A");
}

TEST(RemovePath, RemovesFileAndEmptyFolder) {
  TempDir dir;
  const auto file = dir.write("f", "x");
  fs::create_directory(dir.path() + "/empty");
  EXPECT_TRUE(removePath(file).ok());
  EXPECT_TRUE(removePath(dir.path() + "/empty").ok());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(dir.path() + "/empty"));
}

}  // namespace
}  // namespace tolvane::files
