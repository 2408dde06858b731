// Runs the built program as a user would and captures what it prints.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::testing {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number when killed by a signal
};

struct RunOptions {
  // Variables set for the child. The child starts from a clean environment holding only
  // PATH, HOME (a fresh empty folder unless given here) and these.
  std::map<std::string, std::string> env;
  std::optional<std::string> cwd;
  std::string stdinText;
  int timeoutSeconds = 60;
  // Standard error on a pseudo-terminal (raw mode: bytes pass unchanged) instead of a pipe,
  // as when a user watches the run.
  bool stderrTerminal = false;
  // Where standard output goes: the pipe `out` is read from, /dev/full (every write fails
  // with "No space left on device"), nowhere (started with descriptor 1 closed), or a pipe
  // whose reader has gone (`| head` after its lines; the broken-pipe signal at its default).
  enum class Stdout { Captured, Full, Closed, ReaderGone };
  Stdout stdoutTo = Stdout::Captured;
  // With Captured: the reader leaves once it has this many bytes (`| head -c N`), keeping
  // them in `out`.
  std::optional<std::size_t> readerLeavesAfter;
  // Address space the program may take, in bytes (as `ulimit -v` sets it); 0: no limit.
  std::size_t addressSpaceLimit = 0;
  // Stack the program's main thread may take, in bytes (as `ulimit -s` sets it); 0: the
  // usual. Not for a Windows program, whose stack its own header sets.
  std::size_t stackLimit = 0;
};

// Path of the binary under test: $TOLVANE_CLI, else build/tolvane-cli.
std::string cliPath();

// runProgram starts a Windows program (a path ending in ".exe") through
// $TOLVANE_CLI_LAUNCHER when that is set ("wine64 tolvane-cli.exe ..."), passing on wine's
// own variables.

RunResult runProgram(const std::string& path, const std::vector<std::string>& args,
                     const RunOptions& opts = {});
RunResult runCli(const std::vector<std::string>& args, const RunOptions& opts = {});

// What the program under test says about itself in each request: its User-Agent,
// "tolvane-cli/<the version `tolvane-cli version` prints> (linux/amd64)" (windows/amd64 for
// the Windows program), and its Accept-Encoding: all the program decodes, gzip and deflate
// alone for the Windows program (its build has zlib but no brotli or zstd).
std::string programUserAgent();
std::string programAcceptEncoding();

// A fresh temporary folder, removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `content` to `name` (folders made as needed), readable by the owner only.
  std::string write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

}  // namespace tolvane::testing
