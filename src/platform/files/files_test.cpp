/*
 * Pins down how readFile and isFileNotFolder treat real entries that each test creates in a
 * TempDir of its own. The readFile tests cover exact bytes, the empty file, and refusal of
 * whatever is not a regular file within the size limit. The isFileNotFolder test covers files,
 * folders, missing names and symbolic links.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace tolvane::files {
namespace {

using tolvane::testing::TempDir;

TEST(ReadFile, ReturnsWholeContentByteForByte) {
  TempDir dir;
  std::string content = "a: 1\r\n";
  // The explicit length 2 keeps the NUL; built from the bare literal, the string would end before
  // it.
  content += std::string("\0\xff", 2);
  content += std::string(100000, 'x');
  const auto path = dir.write("f.bin", content);
  const auto got = readFile(path, 1 << 20);
  ASSERT_TRUE(got.ok()) << got.error().msg;
  EXPECT_EQ(got.value(), content);
}

TEST(ReadFile, EmptyFileIsEmptyText) {
  TempDir dir;
  const auto got = readFile(dir.write("empty", ""), 10);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), "");
}

TEST(ReadFile, FailsOnAnythingButARegularFileWithinTheLimit) {
  TempDir dir;
  // With a limit of 10, the 11-byte file is one byte too long.
  std::vector<std::string> refused = {dir.path() + "/missing", dir.path(),
                                      dir.write("big", std::string(11, 'x'))};
#ifndef _WIN32
  // A FIFO without a writer would block the read forever, /dev/zero never ends.
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.path() + "/zero");
  refused.insert(refused.end(), {fifo, dir.path() + "/zero"});
#endif
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(readFile(path, 10).ok());
  }
  // The limit is inclusive: 10 bytes pass under a limit of 10, where 11 failed above.
  const auto exact = readFile(dir.write("ten", std::string(10, 'y')), 10);
  ASSERT_TRUE(exact.ok()) << exact.error().msg;
  EXPECT_EQ(exact.value(), std::string(10, 'y'));
}

TEST(IsFileNotFolder, DistinguishesFilesFoldersAndNothing) {
  TempDir dir;
  const auto file = dir.write("f", "x");
  std::filesystem::create_directory(dir.path() + "/sub");
  EXPECT_TRUE(isFileNotFolder(file));
  EXPECT_FALSE(isFileNotFolder(dir.path() + "/sub"));
  EXPECT_FALSE(isFileNotFolder(dir.path() + "/missing"));
#ifndef _WIN32  // symbolic links are a privilege on Windows, and the Windows build has none
  std::filesystem::create_symlink(file, dir.path() + "/link");
  // The target "gone" is never created, so this link leads nowhere and must count as no file.
  std::filesystem::create_symlink(dir.path() + "/gone", dir.path() + "/dangling");
  EXPECT_TRUE(isFileNotFolder(dir.path() + "/link"));
  EXPECT_FALSE(isFileNotFolder(dir.path() + "/dangling"));
#endif
}

}  // namespace
}  // namespace tolvane::files
