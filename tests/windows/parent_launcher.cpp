// Starts the program named by its first argument with the remaining ones, waits for it and
// ends with its exit status. Built under the name explorer.exe, it lets a test start the
// program the way the Windows file manager would, as far as the program can tell.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t**) {
  if (argc < 2) return 125;
  // The caller's command line after our own name, quoting kept as given.
  std::wstring line = GetCommandLineW();
  const bool quoted = !line.empty() && line[0] == L'"';
  std::size_t end = quoted ? line.find(L'"', 1) : line.find(L' ');
  line = end == std::wstring::npos ? L"" : line.substr(end + 1);
  line.erase(0, line.find_first_not_of(L' '));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &child)) {
    return 126;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 127;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}
