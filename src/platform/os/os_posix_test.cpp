/*
 * Runs the POSIX services against the real process: its environment, the password database and
 * /proc/self/exe. What would disturb the test process itself happens in a child: one gives up
 * root, another runs a copy of this binary whose file is swapped under it. Parent and copy take
 * turns through marker files in a temporary folder, so the order of ready, replace and go matters.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/os/os.h"
#include "tests/support/scoped_env.h"

namespace tolvane::os {
namespace {

using tolvane::testing::ScopedEnv;

TEST(GetEnv, TellsUnsetFromEmpty) {
  {
    ScopedEnv v("TOLVANE_OS_TEST_VAR", nullptr);
    EXPECT_FALSE(getEnv("TOLVANE_OS_TEST_VAR").has_value());
  }
  {
    ScopedEnv v("TOLVANE_OS_TEST_VAR", "");
    EXPECT_EQ(getEnv("TOLVANE_OS_TEST_VAR"), std::optional<std::string>(""));
  }
  {
    ScopedEnv v("TOLVANE_OS_TEST_VAR", "a=b c");
    EXPECT_EQ(getEnv("TOLVANE_OS_TEST_VAR"), std::optional<std::string>("a=b c"));
  }
}

// The trailing slash must survive: homeDir returns $HOME untouched, without normalising it.
TEST(HomeDir, UsesHomeVariableAsGiven) {
  ScopedEnv v("HOME", "/some/where/");
  const auto home = homeDir();
  ASSERT_TRUE(home.ok());
  EXPECT_EQ(home.value(), "/some/where/");
}

TEST(HomeDir, FallsBackToPasswordEntryWhenHomeIsUnsetOrEmpty) {
  const passwd* pw = getpwuid(getuid());
  if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] == '\0') {
    GTEST_SKIP() << "this user has no home folder in the password database";
  }
  // The cast gives both list elements one type; a bare nullptr beside "" would leave the list's
  // type undeducible.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv v("HOME", value);
    const auto home = homeDir();
    ASSERT_TRUE(home.ok());
    EXPECT_EQ(home.value(), pw->pw_dir);
  }
}

// The child's exit code tells the outcomes apart: 0 for the expected error, 1 when a folder was
// found, 2 when the user switch failed. The message goes to stderr, where the pattern is matched.
TEST(HomeDirDeathTest, FailsWhenNeitherHomeNorPasswordEntryGivesAFolder) {
  constexpr uid_t kUidWithoutEntry = 54321;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a password entry";
  if (getpwuid(kUidWithoutEntry) != nullptr) GTEST_SKIP() << "uid has a password entry here";
  // The child switches user, so this process keeps its own identity.
  EXPECT_EXIT(
      {
        unsetenv("HOME");
        if (setuid(kUidWithoutEntry) != 0) _exit(2);
        const auto home = homeDir();
        std::fputs(home.ok() ? home.value().c_str() : home.error().msg.c_str(), stderr);
        _exit(home.ok() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "^\\$HOME is not defined$");
}

TEST(ExecutablePath, IsThisTestBinary) {
  const auto path = executablePath();
  ASSERT_TRUE(path.ok()) << path.error().msg;
  const std::filesystem::path p(path.value());
  EXPECT_TRUE(p.is_absolute());
  EXPECT_EQ(p.filename(), "os_test");
  EXPECT_TRUE(std::filesystem::equivalent(p, "/proc/self/exe"));
}

// Run in a copy of this binary by the test below: waits until the file named by
// $OWN_PATH_GO exists, then writes executablePath() to $OWN_PATH_OUT.
TEST(ExecutablePath, ProbeForReplacedProgram) {
  // Both variables are unset in an ordinary run, so this test then skips itself.
  const char* go = std::getenv("OWN_PATH_GO");
  const char* out = std::getenv("OWN_PATH_OUT");
  if (go == nullptr || out == nullptr) GTEST_SKIP() << "runs only as the replaced program";
  // Tells the parent that the copy is now executing; replacing the file before that could start
  // the new one instead.
  std::ofstream(std::string(out) + ".ready") << "";
  // Waits at most 1000 times 10 ms, about ten seconds, then carries on regardless.
  for (int i = 0; i < 1000 && !std::filesystem::exists(go); ++i) usleep(10000);
  const auto path = executablePath();
  std::ofstream(out) << (path.ok() ? path.value() : "error: " + path.error().msg);
}

TEST(ExecutablePath, StaysThePathAfterTheFileWasReplaced) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/own-path-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string copy = dir + "/prog";
  fs::copy_file("/proc/self/exe", copy);
  const std::string go = dir + "/go";
  const std::string out = dir + "/out";

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("OWN_PATH_GO", go.c_str(), 1);
    setenv("OWN_PATH_OUT", out.c_str(), 1);
    execl(copy.c_str(), copy.c_str(), "--gtest_filter=ExecutablePath.ProbeForReplacedProgram",
          static_cast<char*>(nullptr));
    // Reached only when execl fails; the parent's status check then reports it.
    _exit(127);
  }
  // Replace the running copy's file the way an update does, then let it look.
  for (int i = 0; i < 1000 && !fs::exists(out + ".ready"); ++i) usleep(10000);
  // Written under another name and renamed, because a running program's file cannot be opened for
  // writing. The rename unlinks the old file, so the link reads "prog (deleted)".
  fs::copy_file("/proc/self/exe", copy + ".new");
  fs::rename(copy + ".new", copy);
  std::ofstream(go) << "";
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // No file is named "prog (deleted)", so executablePath drops the ten-character suffix.
  EXPECT_EQ(got, copy);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tolvane::os
