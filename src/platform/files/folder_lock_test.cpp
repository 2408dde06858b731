/*
 * Exercises lockFolder within one process: a second holder is refused, a waiter gets in after a
 * release, and a missing folder is reported. This works without a second process because each
 * lockFolder call opens the folder anew, and flock treats separate opens as rivals.
 */
#include "platform/files/folder_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/run_cli.h"

namespace tolvane::files {
namespace {

using namespace std::chrono_literals;
using tolvane::testing::TempDir;

TEST(FolderLock, SecondHolderWaitsAndGivesUpWhileTheFirstHoldsIt) {
  TempDir dir;
  auto first = lockFolder(dir.path(), 0ms);
  ASSERT_TRUE(first.ok()) << first.error().msg;
  EXPECT_TRUE(first->held());

  const auto start = std::chrono::steady_clock::now();
  const auto second = lockFolder(dir.path(), 300ms);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().msg, "lock " + dir.path() + ": held by another process");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

  // Moving the lock keeps it; destroying the last owner releases it.
  FolderLock moved = std::move(first.value());
  EXPECT_FALSE(lockFolder(dir.path(), 0ms).ok());
  // Move assignment releases the lock held so far before it takes over the empty one.
  moved = FolderLock();
  EXPECT_TRUE(lockFolder(dir.path(), 0ms).ok());
}

TEST(FolderLock, WaiterGetsTheLockOnceItIsReleased) {
  TempDir dir;
  auto first = lockFolder(dir.path(), 0ms);
  ASSERT_TRUE(first.ok());
  std::thread release([&] {
    std::this_thread::sleep_for(200ms);
    first.value() = FolderLock();
  });
  // The wait of 10 s far exceeds the 200 ms until the release, so a slow machine does not fail the
  // test.
  const auto second = lockFolder(dir.path(), 10s);
  // Joined before the assertion, which may return early: destroying a joinable thread ends the
  // program.
  release.join();
  ASSERT_TRUE(second.ok()) << second.error().msg;
}

TEST(FolderLock, MissingFolderIsAnError) {
  TempDir dir;
  const auto got = lockFolder(dir.path() + "/missing", 0ms);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().msg, "lock " + dir.path() + "/missing: no such file or directory");
}

}  // namespace
}  // namespace tolvane::files
