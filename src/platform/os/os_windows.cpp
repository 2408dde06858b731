/*
 * Provides the environment, home folder, process names and command line through the wide Windows
 * API, converting to UTF-8 with narrow on the way out. Calls that fill a caller's buffer are
 * repeated with a larger one until the result fits.
 */
#include <windows.h>
// windows.h first: the headers below rely on its types.
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <filesystem>
#include <memory>

#include "platform/os/os.h"
#include "platform/os/wide_text.h"

namespace tolvane::os {

std::optional<std::string> getEnv(const std::string& name) {
  const std::wstring wname = widen(name);
  std::wstring value(64, L'\0');
  for (;;) {
    // A return of 0 can mean unset or empty, and only the last error tells them apart. It is
    // cleared first so that a code left by an earlier call is not taken for this one's.
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // On success n leaves out the terminating zero. A value of 63 characters fits the first
    // buffer; one of 64 returns 65, and the second round succeeds with n = 64.
    if (n < value.size()) {
      value.resize(n);
      return narrow(value);
    }
    value.resize(n);  // n counts the terminating zero when the buffer was too small
  }
}

namespace {

std::optional<std::string> knownProfileFolder() {
  PWSTR path = nullptr;
  std::optional<std::string> found;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path)) && path != nullptr &&
      path[0] != L'\0') {
    found = narrow(path);
  }
  // The path has to be freed whether or not the call succeeded; a null pointer is accepted.
  CoTaskMemFree(path);
  return found;
}

}  // namespace

Result<std::string> homeDir() {
  if (auto home = getEnv("USERPROFILE"); home && !home->empty()) return *home;
  if (auto home = knownProfileFolder()) return *home;
  return Error::plain("%USERPROFILE% is not defined");
}

Result<std::string> executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      return Error::plain("cannot determine the program's own path: error " +
                          std::to_string(GetLastError()));
    }
    // A name that was cut short returns the full buffer size, so only a smaller n is a complete
    // result. The buffer grows from 260 to 520, 1040 and so on.
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);  // the name was cut short
  }
  return narrow(std::filesystem::path(buffer).lexically_normal().native());
}

// Walks one snapshot twice: first to find this process and its parent's id, then to find the name
// for that id. A second pass is needed because the parent may be listed before the child.
Result<std::string> parentProcessName() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return Error::plain("cannot list processes");
  const auto closer = [](HANDLE h) { CloseHandle(h); };
  // Closes the snapshot on every return below.
  const std::unique_ptr<void, decltype(closer)> guard(snapshot, closer);

  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  bool foundSelf = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) {
      parent = entry.th32ParentProcessID;
      foundSelf = true;
      break;
    }
  }
  if (!foundSelf) return Error::plain("the program's own process is not listed");
  // The first walk left its last entry here; dwSize must be set again, or Process32FirstW fails.
  entry = PROCESSENTRY32W{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == parent) return narrow(entry.szExeFile);
  }
  return Error::plain("the parent process has ended");
}

// Windows has no numbered descriptors a later socket or file could take over.
void openMissingStandardDescriptors() {}

std::vector<std::string> commandLine(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // argc and argv serve only as the fallback when the wide command line cannot be split.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(narrow(wide[i]));
  // The pointer array and its strings are one allocation, so this single call frees them all,
  // after the texts have been converted.
  LocalFree(wide);
  return args;
}

}  // namespace tolvane::os
