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

namespace {

bool isWindowsProgram(const std::string& path) {
  return path.ends_with(".exe");
}

// A Windows program starts through the launcher (wine) when one is set: nullptr otherwise.
const char* launcherFor(const std::string& path) {
  const char* launcher = std::getenv("TOLVANE_CLI_LAUNCHER");
  return launcher == nullptr || *launcher == 0 || !isWindowsProgram(path) ? nullptr : launcher;
}

// The child's "NAME=value" strings: PATH, HOME (`home`, made here unless the options name
// one) and the options' variables.
std::vector<std::string> childEnvironment(bool launched, const RunOptions& opts,
                                          std::optional<TempDir>& home) {
  std::map<std::string, std::string> env;
  if (const char* p = std::getenv("PATH")) env["PATH"] = p;
  // The launcher gets the variables that tell it where its prefix is, and a UTF-8 locale to
  // turn the arguments into UTF-16 as Windows would hand them over.
  if (launched) {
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
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

// What is started: the file, and the argument strings it gets.
struct ChildCommand {
  std::string program;
  std::vector<std::string> args;
};

ChildCommand childCommand(const std::string& path, const char* launcher,
                          const std::vector<std::string>& args, const RunOptions& opts) {
  ChildCommand out;
  out.args = {path};
  if (launcher != nullptr) out.args.insert(out.args.begin(), launcher);
  out.args.insert(out.args.end(), args.begin(), args.end());
  out.program = out.args.front();
  std::string limits;
  if (opts.addressSpaceLimit != 0) {
    limits += "ulimit -v " + std::to_string(opts.addressSpaceLimit / 1024) + " && ";
  }
  if (opts.stackLimit != 0 && !isWindowsProgram(path)) {
    limits += "ulimit -s " + std::to_string(opts.stackLimit / 1024) + " && ";
  }
  if (!limits.empty()) {
    // Limits have to be set in the child before the program starts: a shell does that.
    out.program = "/bin/sh";
    out.args.insert(out.args.begin(), {"sh", "-c", limits + "exec \"$0\" \"$@\""});
  }
  return out;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The child's standard streams: [0] the reading end, [1] the writing end of each.
struct ChildStreams {
  int in[2], out[2], err[2];
};

ChildStreams openStreams(const RunOptions& opts) {
  ChildStreams p;
  if (pipe2(p.in, O_CLOEXEC) || pipe2(p.out, O_CLOEXEC)) throw std::runtime_error("pipe failed");
  if (opts.stderrTerminal) {
    // err[0] reads the terminal's master side, err[1] is its slave side.
    p.err[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p.err[0] < 0 || grantpt(p.err[0]) || unlockpt(p.err[0])) {
      throw std::runtime_error("no pseudo-terminal");
    }
    p.err[1] = open(ptsname(p.err[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (p.err[1] < 0 || tcgetattr(p.err[1], &raw)) throw std::runtime_error("no pseudo-terminal");
    cfmakeraw(&raw);
    tcsetattr(p.err[1], TCSANOW, &raw);
  } else if (pipe2(p.err, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  return p;
}

// Starts the child on `streams` and closes their child ends here; the return code of
// posix_spawn.
int spawn(pid_t& pid, const ChildCommand& command, char* const* argv, char* const* envp,
          const ChildStreams& streams, const RunOptions& opts) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, streams.in[0], 0);
  switch (opts.stdoutTo) {
    case RunOptions::Stdout::Captured:
    case RunOptions::Stdout::ReaderGone:
      posix_spawn_file_actions_adddup2(&fa, streams.out[1], 1);
      break;
    case RunOptions::Stdout::Full:
      posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0);
      break;
    case RunOptions::Stdout::Closed:
      posix_spawn_file_actions_addclose(&fa, 1);
      break;
  }
  posix_spawn_file_actions_adddup2(&fa, streams.err[1], 2);
  if (opts.cwd) posix_spawn_file_actions_addchdir_np(&fa, opts.cwd->c_str());
  // The child gets the broken-pipe signal at its default, whatever this process set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  const int rc = posix_spawn(&pid, command.program.c_str(), &fa, &attr, argv, envp);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  close(streams.in[0]);
  close(streams.out[1]);
  close(streams.err[1]);
  return rc;
}

// Reads the child's output and error into `res` until both end or the time is up, when the
// child is killed; whether it was.
bool collectOutput(pid_t pid, const ChildStreams& streams, const RunOptions& opts, RunResult& res) {
  pollfd fds[2] = {{streams.out[0], POLLIN, 0}, {streams.err[0], POLLIN, 0}};
  std::string* sinks[2] = {&res.out, &res.err};
  int open = 2;
  if (opts.stdoutTo == RunOptions::Stdout::ReaderGone) {
    close(streams.out[0]);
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
  return killed;
}

// The exit status, or 128 + the signal's number; -1 for neither.
int waitForExit(pid_t pid) {
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return -1;
}

}  // namespace

RunResult runProgram(const std::string& path, const std::vector<std::string>& args,
                     const RunOptions& opts) {
  const char* launcher = launcherFor(path);
  std::optional<TempDir> home;
  std::vector<std::string> envStrings = childEnvironment(launcher != nullptr, opts, home);
  std::vector<char*> envp = pointersTo(envStrings);
  ChildCommand command = childCommand(path, launcher, args, opts);
  std::vector<char*> argv = pointersTo(command.args);

  const ChildStreams streams = openStreams(opts);
  pid_t pid = 0;
  if (spawn(pid, command, argv.data(), envp.data(), streams, opts) != 0) {
    close(streams.in[1]);
    close(streams.out[0]);
    close(streams.err[0]);
    throw std::runtime_error("cannot start " + path);
  }
  // Small inputs only: written before reading so no deadlock is possible below a pipe buffer.
  if (!opts.stdinText.empty()) {
    signal(SIGPIPE, SIG_IGN);
    [[maybe_unused]] auto n = write(streams.in[1], opts.stdinText.data(), opts.stdinText.size());
  }
  close(streams.in[1]);

  RunResult res;
  const bool killed = collectOutput(pid, streams, opts, res);
  res.status = waitForExit(pid);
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
         (isWindowsProgram(cliPath()) ? " (windows/amd64)" : " (linux/amd64)");
}

std::string programAcceptEncoding() {
  return isWindowsProgram(cliPath()) ? "gzip, deflate" : "gzip, deflate, br, zstd";
}

}  // namespace tolvane::testing
