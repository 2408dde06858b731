/*
 * Judges downloaded bytes in two steps: the platform key selects a checker and the processor's
 * machine numbers, then the checker walks the headers and returns a Verdict that
 * checkProgramFormat turns into a Status. Reads go through Bytes, which yields no value past the
 * end, so a truncated header becomes a verdict instead of an out-of-range access. Each checker
 * tests the magic number first, so a short text file counts as another format and not as a program
 * cut short.
 */
#include "shell/update/program_format.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tolvane::shell {
namespace {

// Little- and big-endian reads that fail past the end of the bytes.
class Bytes {
 public:
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const { return bytes_.size(); }

  std::optional<std::uint64_t> le(std::uint64_t at, int width) const {
    return read(at, width, false);
  }
  std::optional<std::uint64_t> be(std::uint64_t at, int width) const {
    return read(at, width, true);
  }
  // True when [at, at + length) lies within the bytes.
  bool holds(std::uint64_t at, std::uint64_t length) const {
    // Subtracting after the first test avoids a wrapping sum: with size 100, at 90 and length 2^64
    // - 1, at + length would wrap to 89 and pass, while comparing the length with 10 refuses it.
    return at <= size() && length <= size() - at;
  }

 private:
  std::optional<std::uint64_t> read(std::uint64_t at, int width, bool bigEndian) const {
    if (!holds(at, static_cast<std::uint64_t>(width))) return std::nullopt;
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
      // The most significant byte is taken first in either order. File bytes 34 12 give 0x1234
      // when read little-endian, starting from index 1, and 0x3412 when read big-endian.
      const auto byte = static_cast<unsigned char>(
          bytes_[at + static_cast<std::uint64_t>(bigEndian ? i : width - 1 - i)]);
      value = (value << 8) | byte;
    }
    return value;
  }

  std::string_view bytes_;
};

// kOtherFormat also covers the right format for the wrong processor; kCutShort means a header, or
// a range it names, does not fit.
enum class Verdict { kProgram, kOtherFormat, kCutShort };

// One processor as each format numbers it; elf64 also selects the header layout in checkElf.
struct Arch {
  std::uint64_t elfMachine;
  bool elf64;
  std::uint64_t peMachine;
  std::uint64_t machCpu;
};

std::optional<Arch> archOf(std::string_view arch) {
  if (arch == "amd64") return Arch{62, true, 0x8664, 0x01000007};
  if (arch == "arm64") return Arch{183, true, 0xaa64, 0x0100000c};
  if (arch == "386") return Arch{3, false, 0x14c, 7};
  return std::nullopt;
}

// ELF: identification, machine, and the program and section header tables and every
// loaded segment within the file.
Verdict checkElf(const Bytes& b, const Arch& arch) {
  // With fewer than four bytes the read has no value, which compares unequal too, so an empty file
  // ends here.
  if (b.be(0, 4) != 0x7f454c46u) return Verdict::kOtherFormat;
  // File offsets and sizes take 8 bytes in a 64-bit ELF and 4 in a 32-bit one, which shifts the
  // later fields; each pair of positions below is 64-bit first.
  const int wide = arch.elf64 ? 8 : 4;
  if (b.le(4, 1) != (arch.elf64 ? 2u : 1u) || b.le(5, 1) != 1u) return Verdict::kOtherFormat;
  const auto machine = b.le(18, 2);
  if (!machine) return Verdict::kCutShort;
  if (*machine != arch.elfMachine) return Verdict::kOtherFormat;
  const std::uint64_t headerEnd = arch.elf64 ? 64 : 52;
  const auto phoff = b.le(arch.elf64 ? 32 : 28, wide);
  const auto shoff = b.le(arch.elf64 ? 40 : 32, wide);
  const auto phentsize = b.le(arch.elf64 ? 54 : 42, 2);
  const auto phnum = b.le(arch.elf64 ? 56 : 44, 2);
  const auto shentsize = b.le(arch.elf64 ? 58 : 46, 2);
  const auto shnum = b.le(arch.elf64 ? 60 : 48, 2);
  // shnum lies behind the other fields read here, so once it has a value they all do and can be
  // dereferenced below.
  if (!b.holds(0, headerEnd) || !shnum) return Verdict::kCutShort;
  // Both factors are 16-bit values, so the product cannot overflow 64 bits.
  if (!b.holds(*phoff, *phentsize * *phnum)) return Verdict::kCutShort;
  // A zero offset means the file has no section table.
  if (*shoff != 0 && !b.holds(*shoff, *shentsize * *shnum)) return Verdict::kCutShort;
  for (std::uint64_t i = 0; i < *phnum; ++i) {
    const std::uint64_t entry = *phoff + i * *phentsize;
    // The entry's type is not looked at, so the range of every program header must fit, not just
    // that of loaded ones.
    const auto offset = b.le(entry + (arch.elf64 ? 8 : 4), wide);
    const auto fileSize = b.le(entry + (arch.elf64 ? 32 : 16), wide);
    if (!offset || !fileSize) return Verdict::kCutShort;
    if (!b.holds(*offset, *fileSize)) return Verdict::kCutShort;
  }
  return Verdict::kProgram;
}

// PE: the MZ stub, the PE signature, machine, and every section's raw data within the file.
Verdict checkPe(const Bytes& b, const Arch& arch) {
  if (b.be(0, 2) != 0x4d5au) return Verdict::kOtherFormat;
  // The field at 0x3c holds the position of the PE signature, from which the offsets below are
  // counted.
  const auto pe = b.le(0x3c, 4);
  if (!pe) return Verdict::kCutShort;
  const auto signature = b.be(*pe, 4);
  if (!signature) return Verdict::kCutShort;
  if (*signature != 0x50450000u) return Verdict::kOtherFormat;
  const auto machine = b.le(*pe + 4, 2);
  const auto sections = b.le(*pe + 6, 2);
  const auto optionalSize = b.le(*pe + 20, 2);
  if (!machine || !sections || !optionalSize) return Verdict::kCutShort;
  if (*machine != arch.peMachine) return Verdict::kOtherFormat;
  // The table follows the 4-byte signature, the 20-byte file header and the optional header: with
  // the signature at 0x80 and 0xf0 optional bytes it starts at 0x188.
  const std::uint64_t table = *pe + 24 + *optionalSize;
  if (!b.holds(table, *sections * 40)) return Verdict::kCutShort;
  for (std::uint64_t i = 0; i < *sections; ++i) {
    const auto rawSize = b.le(table + i * 40 + 16, 4);
    const auto rawOffset = b.le(table + i * 40 + 20, 4);
    // The table was checked as a whole, so both reads have values. A section without raw data
    // takes no room in the file, and its offset is ignored.
    if (*rawSize != 0 && !b.holds(*rawOffset, *rawSize)) return Verdict::kCutShort;
  }
  return Verdict::kProgram;
}

// One 64-bit little-endian Mach-O image at `base`: CPU, load commands and every segment's
// file range within the file.
Verdict checkMachImage(const Bytes& b, std::uint64_t base, const Arch& arch) {
  if (b.le(base, 4) != 0xfeedfacfu) return Verdict::kOtherFormat;
  const auto cpu = b.le(base + 4, 4);
  const auto commands = b.le(base + 16, 4);
  const auto commandBytes = b.le(base + 20, 4);
  if (!cpu || !commands || !commandBytes) return Verdict::kCutShort;
  if (*cpu != arch.machCpu) return Verdict::kOtherFormat;
  if (!b.holds(base + 32, *commandBytes)) return Verdict::kCutShort;
  std::uint64_t at = base + 32;
  for (std::uint64_t i = 0; i < *commands; ++i) {
    const auto kind = b.le(at, 4);
    const auto size = b.le(at + 4, 4);
    // A command smaller than its own two fields is malformed, and a size of zero would keep the
    // loop on the same command.
    if (!kind || !size || *size < 8) return Verdict::kCutShort;
    if (*kind == 0x19) {  // a 64-bit segment
      const auto fileOffset = b.le(at + 40, 8);
      const auto fileSize = b.le(at + 48, 8);
      // Segment offsets count from the start of the image, so inside a universal file the base is
      // added.
      if (!fileOffset || !fileSize || !b.holds(base + *fileOffset, *fileSize)) {
        return Verdict::kCutShort;
      }
    }
    at += *size;
  }
  return Verdict::kProgram;
}

// Mach-O, thin or universal (the image for this processor is judged).
Verdict checkMachO(const Bytes& b, const Arch& arch) {
  // The universal header is big-endian, while the images it lists are read as little-endian. A
  // file without it is judged as one image at offset 0.
  if (b.be(0, 4) != 0xcafebabeu) return checkMachImage(b, 0, arch);
  const auto count = b.be(4, 4);
  if (!count) return Verdict::kCutShort;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const std::uint64_t entry = 8 + i * 20;
    const auto cpu = b.be(entry, 4);
    const auto offset = b.be(entry + 8, 4);
    const auto size = b.be(entry + 12, 4);
    if (!cpu || !offset || !size) return Verdict::kCutShort;
    // Images for other processors are passed over without checking their ranges; the first match
    // decides the verdict.
    if (*cpu != arch.machCpu) continue;
    if (!b.holds(*offset, *size)) return Verdict::kCutShort;
    return checkMachImage(b, *offset, arch);
  }
  return Verdict::kOtherFormat;
}

}  // namespace

Status checkProgramFormat(std::string_view bytes, std::string_view platform) {
  const std::string key(platform);
  const auto slash = platform.find('/');
  const auto arch = archOf(slash == std::string_view::npos ? "" : platform.substr(slash + 1));
  const std::string_view os = platform.substr(0, slash);
  // Refusing other systems here lets the last branch of the choice below stand for darwin alone.
  if (!arch || (os != "linux" && os != "windows" && os != "darwin")) {
    return Error::plain("no known program format for platform " + key);
  }
  const Bytes b(bytes);
  const Verdict verdict = os == "linux"     ? checkElf(b, *arch)
                          : os == "windows" ? checkPe(b, *arch)
                                            : checkMachO(b, *arch);
  switch (verdict) {
    case Verdict::kProgram:
      return Status::success();
    case Verdict::kCutShort:
      return Error::plain("downloaded file is cut short: its headers place parts of the " + key +
                          " program beyond its " + std::to_string(bytes.size()) + " bytes");
    case Verdict::kOtherFormat:
      break;
  }
  return Error::plain("downloaded file is not a " + key + " program");
}

}  // namespace tolvane::shell
