// The operating-system services the program uses, kept in one place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::os {

// The variable's value, or nothing when it is not set (an empty value is returned as "").
std::optional<std::string> getEnv(const std::string& name);

// $HOME when set and not empty, else the password database entry of the current user.
// Fails with "$HOME is not defined" when neither gives a folder. On Windows the user
// profile folder: %USERPROFILE% when set and not empty, else the profile the system names;
// fails with "%USERPROFILE% is not defined".
Result<std::string> homeDir();

// Gives descriptors 0, 1 and 2 a file when the program was started with one closed, so
// nothing the program opens later (a socket, a file) takes their place and receives what
// is meant for the terminal. A closed 1 or 2 becomes /dev/null opened for reading only,
// so writing to it still fails as writing to a closed descriptor did. Call first in main.
// Windows hands out no descriptor numbers that could collide: nothing to do there.
void openMissingStandardDescriptors();

// Absolute, normalised path of the running program's own file (symbolic links resolved;
// on Windows the module file name of the process).
Result<std::string> executablePath();

// The executable file name of the parent process ("explorer.exe"), without its folder.
// Windows only; elsewhere an error.
Result<std::string> parentProcessName();

// The command line as UTF-8 texts, program path first. On Windows it is read through the
// wide API, so arguments survive whatever the console code page; elsewhere it is argv.
std::vector<std::string> commandLine(int argc, char** argv);

// Makes the standard streams carry the program's bytes unchanged: no CRLF translation of
// output to pipes and files, and on a Windows console UTF-8 shown whatever the code page.
// Elsewhere nothing needs doing.
void setUpStandardStreams();

// Whether standard error shows on a terminal a user watches: a tty, or on Windows a console
// (not the NUL device, which counts as a character device too).
bool standardErrorIsTerminal();

// What a failed write left behind: errno, and on Windows the system's own error code, which
// tells a pipe whose reader has gone from a real fault where the C library says EINVAL for
// both. Taken right after the write (beginWrite clears both before it).
struct WriteFailure {
  int errnoValue = 0;
  unsigned long systemCode = 0;
};
void beginWrite();
WriteFailure lastWriteFailure();

// Whether a write to standard output that just failed (`failure`) failed because the reader
// at the other end of the pipe had gone (`head`, PowerShell's `Select-Object -First`), at
// whatever point of the output. On Unix the broken-pipe signal ends the program before such a
// failure can be seen, so there it is always false: a caller that ignores the signal still
// gets its "write output" error.
bool outputReaderGone(const WriteFailure& failure);

// The status a Unix shell shows for a program the broken-pipe signal ended (128 + 13).
inline constexpr int kGoneReaderStatus = 141;

// Ends the program at once and without a word, as the broken-pipe signal ends it on Unix,
// with kGoneReaderStatus.
[[noreturn]] void endForGoneReader();

}  // namespace tolvane::os
