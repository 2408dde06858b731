#include "platform/files/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_cli.h"

namespace tolvane::files {
namespace {

using tolvane::testing::TempDir;

TEST(ReadFile, ReturnsWholeContentByteForByte) {
  TempDir dir;
  std::string content = "a: 1\r\n";
  content += std::string("\0\xff", 2);
  content += std::string(100000, 'x');
  const auto path = dir.write("f.bin", content);
  const auto got = readFile(path);
  ASSERT_TRUE(got.ok()) << got.error().msg;
  EXPECT_EQ(got.value(), content);
}

TEST(ReadFile, EmptyFileIsEmptyText) {
  TempDir dir;
  const auto got = readFile(dir.write("empty", ""));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), "");
}

TEST(ReadFile, FailsOnMissingFileAndFolder) {
  TempDir dir;
  EXPECT_FALSE(readFile(dir.path() + "/missing").ok());
  EXPECT_FALSE(readFile(dir.path()).ok());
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
  std::filesystem::create_symlink(dir.path() + "/gone", dir.path() + "/dangling");
  EXPECT_TRUE(isFileNotFolder(dir.path() + "/link"));
  EXPECT_FALSE(isFileNotFolder(dir.path() + "/dangling"));
#endif
}

}  // namespace
}  // namespace tolvane::files
