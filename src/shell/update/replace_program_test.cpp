#include "shell/update/replace_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/support/run_cli.h"

namespace tolvane::shell {
namespace {

namespace fs = std::filesystem;
using tolvane::testing::TempDir;

// A program file in a fresh folder, with the paths of its companions.
struct ProgramFolder {
  TempDir dir;
  std::string target = dir.write("tolvane-cli", "old program");
  std::string newPath = dir.path() + "/.tolvane-cli.new";
  std::string oldPath = dir.path() + "/.tolvane-cli.old";

  std::string content(const std::string& path) const {
    auto got = files::readFile(path);
    return got.ok() ? got.value() : "<" + got.error().msg + ">";
  }
};

TEST(ReplaceProgram, SwapsInNewBytesAndCleansUp) {
  ProgramFolder p;
  p.dir.write(".tolvane-cli.old", "left over from the last update");
  std::vector<std::string> hidden;
  FileOps ops = realFileOps();
  ops.hide = [&](const std::string& path) { hidden.push_back(path); };

  const Status st = replaceProgram(p.target, "new program", ops);

  ASSERT_TRUE(st.ok()) << st.error().msg;
  EXPECT_EQ(p.content(p.target), "new program");
  struct stat info {};
  ASSERT_EQ(::stat(p.target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_FALSE(fs::exists(p.newPath));
  EXPECT_FALSE(fs::exists(p.oldPath));
  EXPECT_TRUE(hidden.empty());
}

TEST(ReplaceProgram, WriteFailureLeavesProgramAlone) {
  ProgramFolder p;
  fs::create_directory(p.newPath);
  const Status st = replaceProgram(p.target, "new program", realFileOps());
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg, "open " + p.newPath + ": is a directory");
  EXPECT_EQ(p.content(p.target), "old program");
}

TEST(ReplaceProgram, FailedMoveAsideKeepsProgramAndNewFile) {
  ProgramFolder p;
  // A folder with content can be neither removed nor replaced by a file, even by root.
  fs::create_directories(p.oldPath + "/keep");
  const Status st = replaceProgram(p.target, "new program", realFileOps());
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg, "rename " + p.target + " " + p.oldPath + ": is a directory");
  EXPECT_EQ(p.content(p.target), "old program");
  EXPECT_EQ(p.content(p.newPath), "new program");
}

// Real operations, except that renaming `from` fails with `failure` for the given calls.
FileOps failingRenames(const std::string& from, const std::string& failure) {
  FileOps ops = realFileOps();
  ops.rename = [from, failure](const std::string& a, const std::string& b) -> Status {
    if (a == from) return Error::plain(failure);
    return realFileOps().rename(a, b);
  };
  return ops;
}

TEST(ReplaceProgram, FailedMoveInRestoresOldProgram) {
  ProgramFolder p;
  const Status st =
      replaceProgram(p.target, "new program", failingRenames(p.newPath, "rename: device busy"));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg, "rename: device busy");
  EXPECT_EQ(p.content(p.target), "old program");
  EXPECT_FALSE(fs::exists(p.oldPath));
}

TEST(ReplaceProgram, FailedRollbackStillReportsFirstFailure) {
  ProgramFolder p;
  FileOps ops = realFileOps();
  ops.rename = [&p](const std::string& a, const std::string& b) -> Status {
    if (a == p.newPath) return Error::plain("first failure");
    if (a == p.oldPath) return Error::plain("second failure");
    return realFileOps().rename(a, b);
  };
  const Status st = replaceProgram(p.target, "new program", ops);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg, "first failure");
  EXPECT_FALSE(fs::exists(p.target));
  EXPECT_EQ(p.content(p.oldPath), "old program");
}

TEST(ReplaceProgram, HidesOldProgramThatCannotBeDeleted) {
  ProgramFolder p;
  FileOps ops = realFileOps();
  int removals = 0;
  ops.remove = [&](const std::string& path) -> Status {
    // The stale-file removal before the swap finds nothing; the one after it is refused.
    if (++removals == 2) return Error::plain("remove " + path + ": access is denied");
    return realFileOps().remove(path);
  };
  std::vector<std::string> hidden;
  ops.hide = [&](const std::string& path) { hidden.push_back(path); };

  const Status st = replaceProgram(p.target, "new program", ops);

  ASSERT_TRUE(st.ok()) << st.error().msg;
  EXPECT_EQ(p.content(p.target), "new program");
  EXPECT_EQ(p.content(p.oldPath), "old program");
  EXPECT_EQ(hidden, std::vector<std::string>{p.oldPath});
}

}  // namespace
}  // namespace tolvane::shell
