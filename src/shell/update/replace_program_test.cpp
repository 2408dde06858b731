/*
 * Runs program replacement on real files in temporary folders, starting from realFileOps and
 * overriding single steps to record, fail or kill. The outcome is judged by what the program's
 * path holds and which entries remain beside it. The first tests cover replaceProgram and its
 * lock, one of them by killing a forked child at successive steps and then updating again over
 * what it left. The last ones call swapThroughOld directly, so the move-aside swap is exercised on
 * POSIX too.
 */
#include "shell/update/replace_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/support/run_cli.h"

namespace tolvane::shell {
namespace {

namespace fs = std::filesystem;
using tolvane::testing::TempDir;

// A program file in a fresh folder, with the paths of the Windows swap's companions.
struct ProgramFolder {
  // Members are initialised in this order, and target needs the folder to exist when it writes the
  // old program. newPath and oldPath are only names here; no file is created for them.
  TempDir dir;
  std::string target = dir.write("tolvane-cli", "old program");
  std::string newPath = dir.path() + "/.tolvane-cli.new";
  std::string oldPath = dir.path() + "/.tolvane-cli.old";

  std::string content(const std::string& path) const {
    auto got = files::readFile(path, UINTMAX_MAX);
    // A failed read comes back as text in angle brackets, so a comparison fails showing the reason
    // and the step recorder below can still log it.
    return got.ok() ? got.value() : "<" + got.error().msg + ">";
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    // Directory iteration has no fixed order, so the names are sorted before tests compare them
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type but keeps the set-ID and sticky bits, so a comparison with 0755
  // also notices a stray special bit.
  return info.st_mode & 07777;
}

TEST(ReplaceProgram, RenamesANewFileOverTheProgramAndRemovesLeftovers) {
  ProgramFolder p;
  // The first three names are leftovers of this program. The last two, one for another program and
  // one without the leading dot, must survive.
  for (const char* leftover : {".tolvane-cli.new", ".tolvane-cli.new.Ab12Cd", ".tolvane-cli.old",
                               ".other.new.Ab12Cd", "tolvane-cli.new"}) {
    p.dir.write(leftover, "left over");
  }
  // Before and after every step the program's path holds a whole program, old or new.
  FileOps ops = realFileOps();
  std::vector<std::string> seen;
  auto check = [&](const std::string& step) { seen.push_back(step + ": " + p.content(p.target)); };
  ops.rename = [&](const std::string& from, const std::string& to) {
    check("before rename");
    // A fresh realFileOps supplies the real step; calling ops.rename here would call this lambda
    // again without end.
    const Status st = realFileOps().rename(from, to);
    check("after rename");
    return st;
  };
  ops.remove = [&](const std::string& path) {
    check("remove " + fs::path(path).filename().string());
    return realFileOps().remove(path);
  };

  const Status st = replaceProgram(p.target, "new program", ops);

  ASSERT_TRUE(st.ok()) << st.error().msg;
  EXPECT_EQ(p.content(p.target), "new program");
  EXPECT_EQ(modeOf(p.target), 0755u);
  EXPECT_EQ(p.entries(),
            (std::vector<std::string>{".other.new.Ab12Cd", "tolvane-cli", "tolvane-cli.new"}));
  // Leftovers are removed in whatever order the folder lists them, so the steps are compared
  // sorted. Their sequence is not checked, but each entry carries the content seen at that moment.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen,
            (std::vector<std::string>{"after rename: new program", "before rename: old program",
                                      "remove .tolvane-cli.new.Ab12Cd: old program",
                                      "remove .tolvane-cli.new: old program",
                                      "remove .tolvane-cli.old: old program"}));
}

TEST(ReplaceProgram, LeftoversThatCannotBeRemovedDoNotBlockTheUpdate) {
  ProgramFolder p;
  // A folder with content under each leftover name makes its removal fail. The new file still gets
  // a free name, because a unique ending follows the prefix.
  fs::create_directories(p.newPath + "/keep");
  fs::create_directories(p.oldPath + "/keep");
  const Status st = replaceProgram(p.target, "new program", realFileOps());
  ASSERT_TRUE(st.ok()) << st.error().msg;
  EXPECT_EQ(p.content(p.target), "new program");
}

TEST(ReplaceProgram, FailuresLeaveTheOldProgramAndNoNewFile) {
  struct Case {
    const char* name;
    // Replaces one step in otherwise real operations, so the steps before it do their normal work.
    std::function<void(FileOps&)> breakIt;
    std::string message;
  };
  const Case cases[] = {
      {"writing fails",
       [](FileOps& ops) {
         // Echoing the prefix in the error lets the expected message also prove where the
         // temporary file would have gone.
         ops.writeTemp = [](const std::string& prefix, std::string_view) -> Result<std::string> {
           return Error::plain("write " + prefix + "x: no space left on device");
         };
       },
       "write {dir}/.tolvane-cli.new.x: no space left on device"},
      {"the rename fails",
       [](FileOps& ops) {
         ops.rename = [](const std::string&, const std::string&) -> Status {
           return Error::plain("rename: read-only file system");
         };
       },
       "rename: read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder p;
    FileOps ops = realFileOps();
    c.breakIt(ops);
    const Status st = replaceProgram(p.target, "new program", ops);
    ASSERT_FALSE(st.ok());
    std::string message = c.message;
    // The folder is new for each case, so its path can be filled in only here; 5 is the length of
    // the placeholder.
    if (auto at = message.find("{dir}"); at != std::string::npos) {
      message.replace(at, 5, p.dir.path());
    }
    EXPECT_EQ(st.error().msg, message);
    EXPECT_EQ(p.content(p.target), "old program");
    // In the rename case the temporary file was really written, so this shows that replaceProgram
    // removed it again.
    EXPECT_EQ(p.entries(), std::vector<std::string>{"tolvane-cli"});
  }
}

TEST(LockProgramFolder, SecondUpdateIsToldAnotherMayBeRunning) {
  ProgramFolder p;
  FileOps ops = realFileOps();
  // A short wait replaces the 10 seconds of realFileOps, since the second attempt has to run into
  // the timeout.
  ops.lockFolder = [](const std::string& folder) {
    return files::lockFolder(folder, std::chrono::milliseconds(50));
  };
  auto first = lockProgramFolder(p.target, ops);
  ASSERT_TRUE(first.ok()) << first.error().msg;
  // The first lock is still alive here. Both attempts come from this one process, and the second
  // must be refused all the same.
  const auto second = lockProgramFolder(p.target, ops);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().msg,
            "another update may be running: lock " + p.dir.path() + ": held by another process");
}

// An update killed at any step leaves a whole program at the path; the next update removes
// what it left and succeeds. Each step is cut by SIGKILL in a child process.
TEST(ReplaceProgram, UpdateKilledAtAnyStepLeavesAWorkingProgram) {
  // Declared in the order replaceProgram reaches them, because the comparison with kRenamed
  // further down depends on it.
  enum Step { kListing, kRemoving, kWriting, kWritten, kRenamed, kSyncing };
  const std::pair<Step, const char*> steps[] = {
      {kListing, "listing leftovers"},        {kRemoving, "removing a leftover"},
      {kWriting, "half-way through writing"}, {kWritten, "between writing and renaming"},
      {kRenamed, "right after the rename"},   {kSyncing, "syncing the folder"}};
  for (const auto& entry : steps) {
    const Step step = entry.first;
    SCOPED_TRACE(entry.second);
    ProgramFolder p;
    // Gives the child something to remove; without it the removal step would not run and its kill
    // would not happen.
    p.dir.write(".tolvane-cli.new.Zz9999", "left over");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FileOps ops = realFileOps();
      auto killAt = [step](Step here) {
        // SIGKILL cannot be caught, so no destructor or error path gets to tidy up, as in a real
        // crash.
        if (here == step) ::kill(::getpid(), SIGKILL);
      };
      ops.list = [=](const std::string& folder) {
        killAt(kListing);
        return realFileOps().list(folder);
      };
      ops.remove = [=](const std::string& path) {
        killAt(kRemoving);
        return realFileOps().remove(path);
      };
      ops.writeTemp = [=](const std::string& prefix, std::string_view bytes) {
        // Leaves a temporary file with the first 5 of the 11 bytes, \"new p\", and dies before the
        // full write below.
        if (step == kWriting) {
          (void)realFileOps().writeTemp(prefix, bytes.substr(0, bytes.size() / 2));
          killAt(kWriting);
        }
        auto written = realFileOps().writeTemp(prefix, bytes);
        killAt(kWritten);
        return written;
      };
      ops.rename = [=](const std::string& from, const std::string& to) {
        const Status st = realFileOps().rename(from, to);
        killAt(kRenamed);
        return st;
      };
      ops.syncFolder = [=](const std::string& folder) {
        killAt(kSyncing);
        realFileOps().syncFolder(folder);
      };
      auto lock = lockProgramFolder(p.target, ops);
      // _exit skips the destructors and exit handlers inherited from the test process. Either exit
      // code means the kill was never reached, which the parent reports as a failure.
      _exit(lock.ok() && replaceProgram(p.target, "new program", ops).ok() ? 0 : 3);
    }
    int status = 0;
    // Waiting first ensures the child is gone before its folder is examined and locked again.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    const std::string left = p.content(p.target);
    EXPECT_TRUE(left == "old program" || left == "new program") << left;
    // Only the rename changes what the path holds: a child killed at kWritten leaves the old
    // program, one killed at kRenamed or kSyncing the new one.
    EXPECT_EQ(left == "new program", step >= kRenamed);

    // The lock died with the killed update; the next one cleans up after it.
    FileOps next = realFileOps();
    // With no waiting time, this succeeds only if the dead child's lock is already free.
    next.lockFolder = [](const std::string& folder) {
      return files::lockFolder(folder, std::chrono::milliseconds(0));
    };
    auto lock = lockProgramFolder(p.target, next);
    ASSERT_TRUE(lock.ok()) << lock.error().msg;
    ASSERT_TRUE(replaceProgram(p.target, "newer program", next).ok());
    EXPECT_EQ(p.content(p.target), "newer program");
    // Neither the planted leftover nor a temporary file of the killed child may remain.
    EXPECT_EQ(p.entries(), std::vector<std::string>{"tolvane-cli"});
  }
}

// The Windows swap, run here with the real POSIX operations and single failing steps.
struct SwapFolder : ProgramFolder {
  // The base class is built first, so the folder exists by now. The name has to match newPath,
  // which the swap tests pass as the new program.
  SwapFolder() { dir.write(".tolvane-cli.new", "new program"); }
};

TEST(SwapThroughOld, SwapsInNewFileAndCleansUp) {
  SwapFolder p;
  p.dir.write(".tolvane-cli.old", "left over from the last update");
  std::vector<std::string> hidden;
  FileOps ops = realFileOps();
  // Records the call instead of hiding anything; the list must stay empty when the old file can be
  // deleted.
  ops.hide = [&](const std::string& path) { hidden.push_back(path); };

  const Status st = swapThroughOld(p.newPath, p.target, ops);

  ASSERT_TRUE(st.ok()) << st.error().msg;
  EXPECT_EQ(p.content(p.target), "new program");
  EXPECT_FALSE(fs::exists(p.newPath));
  EXPECT_FALSE(fs::exists(p.oldPath));
  EXPECT_TRUE(hidden.empty());
}

TEST(SwapThroughOld, FailedMoveAsideKeepsProgramAndNewFile) {
  SwapFolder p;
  // A folder with content can be neither removed nor replaced by a file, even by root.
  fs::create_directories(p.oldPath + "/keep");
  const Status st = swapThroughOld(p.newPath, p.target, realFileOps());
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg, "rename " + p.target + " " + p.oldPath + ": is a directory");
  EXPECT_EQ(p.content(p.target), "old program");
  // The swap leaves the new file for its caller; replaceProgram is the one that removes it after a
  // failure.
  EXPECT_EQ(p.content(p.newPath), "new program");
}

// Real operations, except that renaming `from` fails with `failure`.
FileOps failingRenames(const std::string& from, const std::string& failure) {
  FileOps ops = realFileOps();
  // Only the source path is compared, so moving the program aside and moving it back still work
  // when `from` is the new file. The strings are captured by value because the returned operations
  // outlive this call.
  ops.rename = [from, failure](const std::string& a, const std::string& b) -> Status {
    if (a == from) return Error::plain(failure);
    return realFileOps().rename(a, b);
  };
  return ops;
}

TEST(SwapThroughOld, FailedMoveInRestoresOldProgram) {
  SwapFolder p;
  const Status st =
      swapThroughOld(p.newPath, p.target, failingRenames(p.newPath, "rename: device busy"));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg, "rename: device busy");
  // The program had already been moved aside when the second rename failed, so finding it here
  // proves the move back.
  EXPECT_EQ(p.content(p.target), "old program");
  EXPECT_FALSE(fs::exists(p.oldPath));
}

TEST(SwapThroughOld, FailedRollbackStillReportsFirstFailure) {
  SwapFolder p;
  FileOps ops = realFileOps();
  // The source path tells the three renames apart: the target is really moved aside, the new file
  // fails to move in, and the old file fails to move back.
  ops.rename = [&p](const std::string& a, const std::string& b) -> Status {
    if (a == p.newPath) return Error::plain("first failure");
    if (a == p.oldPath) return Error::plain("second failure");
    return realFileOps().rename(a, b);
  };
  const Status st = swapThroughOld(p.newPath, p.target, ops);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg, "first failure");
  // With the move back failing too, nothing is left at the program's path and the old program
  // survives only as `.tolvane-cli.old`.
  EXPECT_FALSE(fs::exists(p.target));
  EXPECT_EQ(p.content(p.oldPath), "old program");
}

TEST(SwapThroughOld, HidesOldProgramThatCannotBeDeleted) {
  SwapFolder p;
  FileOps ops = realFileOps();
  // Counts the removals so that just the second one, after the swap, is refused.
  int removals = 0;
  ops.remove = [&](const std::string& path) -> Status {
    // The stale-file removal before the swap finds nothing; the one after it is refused.
    if (++removals == 2) return Error::plain("remove " + path + ": access is denied");
    return realFileOps().remove(path);
  };
  std::vector<std::string> hidden;
  ops.hide = [&](const std::string& path) { hidden.push_back(path); };

  const Status st = swapThroughOld(p.newPath, p.target, ops);

  // Failing to delete the old file does not fail the swap, since the new program is already in
  // place; the file is handed to hide instead.
  ASSERT_TRUE(st.ok()) << st.error().msg;
  EXPECT_EQ(p.content(p.target), "new program");
  EXPECT_EQ(p.content(p.oldPath), "old program");
  EXPECT_EQ(hidden, std::vector<std::string>{p.oldPath});
}

}  // namespace
}  // namespace tolvane::shell
