#include <windows.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/base/text.h"
#include "platform/files/fs_path.h"
#include "platform/files/replace.h"
#include "platform/os/wide_text.h"

namespace tolvane::files {

namespace {

// The system's text for `code`, first letter lowered and without the closing period,
// so it reads like the POSIX reasons ("access is denied").
std::string reason(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<LPWSTR>(&text),
      0, nullptr);
  std::string out = n > 0 ? os::narrow(std::wstring_view(text, n)) : "";
  LocalFree(text);
  while (!out.empty() &&
         (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  if (out.empty()) return "error " + std::to_string(code);
  out[0] = asciiLower(out[0]);
  return out;
}

Error failure(std::string_view op, const std::string& what, DWORD code) {
  return Error::plain(std::string(op) + " " + what + ": " + reason(code));
}

// Writes `bytes` to an open file, flushes them to disk and closes it.
Status fill(HANDLE file, const std::string& path, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      const DWORD err = GetLastError();
      CloseHandle(file);
      return failure("write", path, err);
    }
    bytes.remove_prefix(written);
  }
  // The renames that follow must not publish a file whose bytes are still only in memory.
  if (!FlushFileBuffers(file)) {
    const DWORD err = GetLastError();
    CloseHandle(file);
    return failure("sync", path, err);
  }
  if (!CloseHandle(file)) return failure("close", path, GetLastError());
  return Status::success();
}

}  // namespace

Status writeExecutable(const std::string& path, std::string_view bytes) {
  // Files carry no execute permission on Windows; the name's extension makes a program.
  const HANDLE file = CreateFileW(os::widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure("open", path, GetLastError());
  return fill(file, path, bytes);
}

Result<std::string> writeTempExecutable(const std::string& prefix, std::string_view bytes) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = prefix;
    for (int i = 0; i < 6; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
    // CREATE_NEW: a name another process already has is never reused.
    const HANDLE file = CreateFileW(os::widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_EXISTS) continue;
      return failure("create", prefix + "XXXXXX", err);
    }
    if (Status st = fill(file, path, bytes); !st) {
      DeleteFileW(os::widen(path).c_str());
      return st.error();
    }
    return path;
  }
  return failure("create", prefix + "XXXXXX", ERROR_FILE_EXISTS);
}

Result<std::vector<std::string>> listFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(fsPath(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    names.push_back(utf8Path(it->path().filename()));
  }
  if (ec) return Error::plain("list " + folder + ": " + ec.message());
  return names;
}

// NTFS journals its folder entries; Windows has no call to flush a folder.
void syncFolder(const std::string&) {}

Status renamePath(const std::string& from, const std::string& to) {
  // A running program's file may be renamed, though not deleted or overwritten.
  if (!MoveFileExW(os::widen(from).c_str(), os::widen(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return failure("rename", from + " " + to, GetLastError());
  }
  return Status::success();
}

Status removePath(const std::string& path) {
  const std::wstring wide = os::widen(path);
  const DWORD attrs = GetFileAttributesW(wide.c_str());
  const bool folder = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
  if (!(folder ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str()))) {
    return failure("remove", path, GetLastError());
  }
  return Status::success();
}

void setHidden(const std::string& path) {
  const std::wstring wide = os::widen(path);
  const DWORD attrs = GetFileAttributesW(wide.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(wide.c_str(), attrs | FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace tolvane::files
