/*
 * Reads whole files under a size limit and tells what stands at a path. The reader first asks for
 * a reason to refuse, and opens the file only when there is none. Paths arrive as UTF-8 text and
 * are converted before each file system call, while messages keep the original text.
 */
#include "platform/files/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/files/fs_path.h"

namespace tolvane::files {

namespace {

std::string tooLarge(const std::string& path, std::uintmax_t maxBytes) {
  return path + " is larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

std::optional<std::string> whyNotRead(const std::string& path, std::uintmax_t maxBytes) {
  std::error_code ec;
  const std::filesystem::path native = fsPath(path);
  const auto st = std::filesystem::status(native, ec);
  // A missing path gives no reason here; readFile then fails on its own size query.
  if (ec || !std::filesystem::exists(st)) return std::nullopt;
  if (std::filesystem::is_directory(st)) return path + " is a folder";
  if (!std::filesystem::is_regular_file(st)) return path + " is not a regular file";
  const auto size = std::filesystem::file_size(native, ec);
  if (!ec && size > maxBytes) return tooLarge(path, maxBytes);
  return std::nullopt;
}

Result<std::string> readFile(const std::string& path, std::uintmax_t maxBytes) {
  std::error_code ec;
  const std::filesystem::path native = fsPath(path);
  if (auto why = whyNotRead(path, maxBytes)) return Error::plain(*why);
  const auto size = std::filesystem::file_size(native, ec);
  if (ec) return Error::plain("cannot open " + path);
  std::ifstream in(native, std::ios::binary);
  if (!in) return Error::plain("cannot open " + path);
  // The file may grow after it was measured: read no more than the limit allows.
  std::string content(static_cast<std::size_t>(maxBytes < size + 1 ? maxBytes + 1 : size + 1),
                      '\0');
  // Asking for one byte more than was measured normally ends in a short read, which sets eof and
  // fail but not bad; gcount() then gives the true length.
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  if (in.bad()) return Error::plain("cannot read " + path);
  content.resize(static_cast<std::size_t>(in.gcount()));
  // With a limit of 100 and a measured size of 100, a 101st byte read shows the file has grown.
  if (content.size() > maxBytes) return Error::plain(tooLarge(path, maxBytes));
  return content;
}

bool isFileNotFolder(const std::string& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(fsPath(path), ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

}  // namespace tolvane::files
