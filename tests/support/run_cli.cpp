#include "tests/support/run_cli.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace tolvane::testing {

std::string cliPath() {
  if (const char* p = std::getenv("TOLVANE_CLI"); p && *p) return p;
  return "build/tolvane-cli";
}

RunResult runProgram(const std::string& path, const std::vector<std::string>& args,
                     const RunOptions& opts) {
  std::optional<TempDir> home;
  std::map<std::string, std::string> env;
  if (const char* p = std::getenv("PATH")) env["PATH"] = p;
  // A Windows program starts through the launcher (wine), which gets the variables that tell
  // it where its prefix is, and a UTF-8 locale to turn the arguments into UTF-16 as Windows
  // would hand them over.
  const char* launcher = std::getenv("TOLVANE_CLI_LAUNCHER");
  const bool windowsProgram = path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
  if (launcher == nullptr || *launcher == 0 || !windowsProgram) launcher = nullptr;
  if (launcher != nullptr) {
    for (const char* name : {"WINEPREFIX", "WINEDEBUG", "WINESERVER", "WINEDLLOVERRIDES"}) {
      if (const char* v = std::getenv(name)) env[name] = v;
    }
    env["LC_ALL"] = "C.UTF-8";
  }
  if (!opts.env.count("HOME")) {
    home.emplace();
    env["HOME"] = home->path();
  }
  for (const auto& [k, v] : opts.env) env[k] = v;

  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{path};
  if (launcher != nullptr) argStrings.insert(argStrings.begin(), launcher);
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::string program = argStrings.front();
  std::string limits;
  if (opts.addressSpaceLimit != 0) {
    limits += "ulimit -v " + std::to_string(opts.addressSpaceLimit / 1024) + " && ";
  }
  if (opts.stackLimit != 0 && !windowsProgram) {
    limits += "ulimit -s " + std::to_string(opts.stackLimit / 1024) + " && ";
  }
  if (!limits.empty()) {
    // Limits have to be set in the child before the program starts: a shell does that.
    program = "/bin/sh";
    argStrings.insert(argStrings.begin(), {"sh", "-c", limits + "exec \"$0\" \"$@\""});
  }
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  if (opts.stderrTerminal) {
    // errPipe[0] reads the terminal's master side, errPipe[1] is its slave side.
    errPipe[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (errPipe[0] < 0 || grantpt(errPipe[0]) || unlockpt(errPipe[0])) {
      throw std::runtime_error("no pseudo-terminal");
    }
    errPipe[1] = open(ptsname(errPipe[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (errPipe[1] < 0 || tcgetattr(errPipe[1], &raw))
      throw std::runtime_error("no pseudo-terminal");
    cfmakeraw(&raw);
    tcsetattr(errPipe[1], TCSANOW, &raw);
  } else if (pipe2(errPipe, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  switch (opts.stdoutTo) {
    case RunOptions::Stdout::Captured:
    case RunOptions::Stdout::ReaderGone:
      posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
      break;
    case RunOptions::Stdout::Full:
      posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0);
      break;
    case RunOptions::Stdout::Closed:
      posix_spawn_file_actions_addclose(&fa, 1);
      break;
  }
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  if (opts.cwd) posix_spawn_file_actions_addchdir_np(&fa, opts.cwd->c_str());
  // The child gets the broken-pipe signal at its default, whatever this process set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    throw std::runtime_error("cannot start " + path);
  }
  // Small inputs only: written before reading so no deadlock is possible below a pipe buffer.
  if (!opts.stdinText.empty()) {
    signal(SIGPIPE, SIG_IGN);
    [[maybe_unused]] auto n = write(inPipe[1], opts.stdinText.data(), opts.stdinText.size());
  }
  close(inPipe[1]);

  RunResult res;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&res.out, &res.err};
  int open = 2;
  if (opts.stdoutTo == RunOptions::Stdout::ReaderGone) {
    close(outPipe[0]);
    fds[0].fd = -1;
    open = 1;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(opts.timeoutSeconds);
  bool killed = false;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left)) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      // A terminal's master side reports EIO once the child side is closed: the end.
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      }
      const bool leaves =
          i == 0 && opts.readerLeavesAfter && res.out.size() >= *opts.readerLeavesAfter;
      if (leaves) res.out.resize(*opts.readerLeavesAfter);
      if (n <= 0 || leaves) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) {
    res.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    res.status = 128 + WTERMSIG(wstatus);
  }
  if (killed) res.err += "\n[runProgram: killed after timeout]";
  return res;
}

RunResult runCli(const std::vector<std::string>& args, const RunOptions& opts) {
  return runProgram(cliPath(), args, opts);
}

std::string programUserAgent() {
  std::string version = runCli({"version"}).out;  // "tolvane-cli 1.2.3\n"
  version = version.substr(version.find(' ') + 1);
  if (!version.empty() && version.back() == '\n') version.pop_back();
  return "tolvane-cli/" + version +
         (cliPath().ends_with(".exe") ? " (windows/amd64)" : " (linux/amd64)");
}

std::string programAcceptEncoding() {
  return cliPath().ends_with(".exe") ? "gzip, deflate" : "gzip, deflate, br, zstd";
}

}  // namespace tolvane::testing
