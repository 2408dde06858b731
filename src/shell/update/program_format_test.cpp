#include "shell/update/program_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/fs_path.h"
#include "platform/os/os.h"

namespace tolvane::shell {
namespace {

void putLe(std::string& b, std::size_t at, std::uint64_t value, int width) {
  if (b.size() < at + static_cast<std::size_t>(width))
    b.resize(at + static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// A 64-bit little-endian ELF of `size` bytes for `machine`, with one loaded segment at
// [0x1000, 0x1000 + segment) and its section table in the last 128 bytes.
std::string elf(std::uint64_t machine, std::size_t size, std::uint64_t segment = 0x100) {
  std::string b(size, '\0');
  b.replace(0, 4,
            "\x7f"
            "ELF");
  putLe(b, 4, 2, 1);  // 64-bit
  putLe(b, 5, 1, 1);  // little-endian
  putLe(b, 18, machine, 2);
  putLe(b, 32, 64, 8);          // program headers right after the ELF header
  putLe(b, 40, size - 128, 8);  // section headers
  putLe(b, 54, 56, 2);
  putLe(b, 56, 1, 2);
  putLe(b, 58, 64, 2);
  putLe(b, 60, 2, 2);
  putLe(b, 64 + 8, 0x1000, 8);    // segment offset
  putLe(b, 64 + 32, segment, 8);  // segment size in the file
  b.resize(size);
  return b;
}

// A PE of `size` bytes for `machine` with one section at [0x400, 0x400 + section).
std::string pe(std::uint64_t machine, std::size_t size, std::uint64_t section = 0x200) {
  std::string b(size, '\0');
  b.replace(0, 2, "MZ");
  putLe(b, 0x3c, 0x80, 4);
  b.replace(0x80, 4, std::string("PE\0\0", 4));
  putLe(b, 0x84, machine, 2);
  putLe(b, 0x86, 1, 2);     // one section
  putLe(b, 0x94, 0xf0, 2);  // optional header size
  const std::size_t table = 0x80 + 24 + 0xf0;
  putLe(b, table + 16, section, 4);
  putLe(b, table + 20, 0x400, 4);
  b.resize(size);
  return b;
}

// A thin 64-bit Mach-O of `size` bytes for `cpu` with one segment at [0x1000, +segment).
std::string macho(std::uint64_t cpu, std::size_t size, std::uint64_t segment = 0x100) {
  std::string b(size, '\0');
  putLe(b, 0, 0xfeedfacf, 4);
  putLe(b, 4, cpu, 4);
  putLe(b, 16, 1, 4);   // one load command
  putLe(b, 20, 72, 4);  // of 72 bytes
  putLe(b, 32, 0x19, 4);
  putLe(b, 36, 72, 4);
  putLe(b, 32 + 40, 0x1000, 8);
  putLe(b, 32 + 48, segment, 8);
  b.resize(size);
  return b;
}

// This test program's own file: a real program of the platform it was built for.
[[maybe_unused]] std::string ownBinary() {
  std::ifstream in(files::fsPath(os::executablePath().value()), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr std::uint64_t kX86 = 62, kArm = 183, kPeX64 = 0x8664, kPeArm = 0xaa64;
constexpr std::uint64_t kMachX64 = 0x01000007, kMachArm = 0x0100000c;

TEST(CheckProgramFormat, AcceptsWholeProgramsForThePlatform) {
  const struct {
    const char* platform;
    std::string bytes;
  } cases[] = {
      {"linux/amd64", elf(kX86, 0x2000)},        {"linux/arm64", elf(kArm, 0x2000)},
      {"windows/amd64", pe(kPeX64, 0x800)},      {"windows/arm64", pe(kPeArm, 0x600)},
      {"darwin/amd64", macho(kMachX64, 0x2000)}, {"darwin/arm64", macho(kMachArm, 0x1100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform);
    const Status st = checkProgramFormat(c.bytes, c.platform);
    EXPECT_TRUE(st.ok()) << st.error().msg;
  }
#if defined(__x86_64__) && defined(_WIN32)
  EXPECT_TRUE(checkProgramFormat(ownBinary(), "windows/amd64").ok());
#elif defined(__x86_64__) && defined(__linux__)
  EXPECT_TRUE(checkProgramFormat(ownBinary(), "linux/amd64").ok());
#endif
}

TEST(CheckProgramFormat, RefusesOtherFilesAndProgramsForOtherPlatforms) {
  const struct {
    const char* platform;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"linux/amd64", "<html><body>Service Unavailable</body></html>",
       "downloaded file is not a linux/amd64 program"},
      {"linux/amd64", "#!/bin/sh\necho hi\n", "downloaded file is not a linux/amd64 program"},
      {"linux/amd64", elf(kArm, 0x2000), "downloaded file is not a linux/amd64 program"},
      {"linux/amd64", pe(kPeX64, 0x800), "downloaded file is not a linux/amd64 program"},
      {"windows/amd64", elf(kX86, 0x2000), "downloaded file is not a windows/amd64 program"},
      {"windows/amd64", pe(kPeArm, 0x800), "downloaded file is not a windows/amd64 program"},
      {"windows/amd64", pe(kPeX64, 0x800).replace(0x80, 2, "NE"),
       "downloaded file is not a windows/amd64 program"},
      {"darwin/arm64", macho(kMachX64, 0x2000), "downloaded file is not a darwin/arm64 program"},
      {"plan9/amd64", elf(kX86, 0x2000), "no known program format for platform plan9/amd64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Status st = checkProgramFormat(c.bytes, c.platform);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().msg, c.message);
  }
}

TEST(CheckProgramFormat, RefusesProgramsCutShort) {
  const std::string whole = elf(kX86, 0x2000);
  const struct {
    const char* platform;
    std::string bytes;
  } cases[] = {
      {"linux/amd64", whole.substr(0, 0x1f00)},               // section table missing
      {"linux/amd64", whole.substr(0, 40)},                   // inside the ELF header
      {"linux/amd64", elf(kX86, 0x1080, 0x100)},              // segment runs past the end
      {"windows/amd64", pe(kPeX64, 0x500)},                   // section runs past the end
      {"windows/amd64", pe(kPeX64, 0x800).substr(0, 0x100)},  // inside the section table
      {"darwin/arm64", macho(kMachArm, 0x1080)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform + std::string(" ") + std::to_string(c.bytes.size()));
    const Status st = checkProgramFormat(c.bytes, c.platform);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().msg, "downloaded file is cut short: its headers place parts of the " +
                                  std::string(c.platform) + " program beyond its " +
                                  std::to_string(c.bytes.size()) + " bytes");
  }
#if defined(__linux__) && defined(__x86_64__)
  const std::string own = ownBinary();
  EXPECT_FALSE(checkProgramFormat(own.substr(0, own.size() / 2), "linux/amd64").ok());
#endif
}

}  // namespace
}  // namespace tolvane::shell
