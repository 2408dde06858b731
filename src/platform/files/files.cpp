#include "platform/files/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/files/fs_path.h"

namespace tolvane::files {

Result<std::string> readFile(const std::string& path) {
  std::error_code ec;
  // An ifstream opens a folder without complaint on Linux; reject it first.
  const std::filesystem::path native = fsPath(path);
  if (std::filesystem::is_directory(native, ec)) return Error::plain(path + " is a folder");
  std::ifstream in(native, std::ios::binary);
  if (!in) return Error::plain("cannot open " + path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Error::plain("cannot read " + path);
  return content;
}

bool isFileNotFolder(const std::string& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(fsPath(path), ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

}  // namespace tolvane::files
