/*
 * Starts the portal as a child process and learns its address and key from the export lines on its
 * standard output. The constructor reads a pipe until the child closes it, then throws unless both
 * values were found. Standard error goes to a file that log() reads. pid_ is -1 once no child is
 * left, so stop() may run early and again from the destructor.
 */
#include "tests/support/portal_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tolvane::testing {
namespace {

// The value of `export NAME='value'` in the portal's output.
std::string exported(const std::string& text, const std::string& name) {
  const std::string head = "export " + name + "='";
  const auto at = text.find(head);
  if (at == std::string::npos) return "";
  const auto start = at + head.size();
  const auto end = text.find('\'', start);
  // A missing closing quote counts as not found, so a line cut short gives "" and not half a
  // value.
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

}  // namespace

std::string portalPath() {
  if (const char* p = std::getenv("TOLVANE_PORTAL"); p && *p) return p;
  return (std::filesystem::path(cliPath()).parent_path() / "tolvane-portal").string();
}

PortalProcess::PortalProcess(const std::vector<std::string>& args) {
  const std::string path = portalPath();
  std::vector<std::string> argStrings{path, "--port", "0"};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argStrings, which must not grow after this.
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int out[2];
  // The child keeps just the copy on descriptor 1. A leftover write end in either process would
  // keep the end of file from arriving.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string logPath = dir_.path() + "/portal.log";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int rc = posix_spawn(&pid_, path.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start " + path);
  }
  // The portal closes its standard output once the two lines are out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pollfd fd{out[0], POLLIN, 0};
  while (std::chrono::steady_clock::now() < deadline) {
    // The short timeout lets the loop look at the deadline even when the portal prints nothing.
    if (poll(&fd, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    exports_.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  url_ = exported(exports_, "TOLVANE_API_URL");
  key_ = exported(exports_, "TOLVANE_API_KEY");
  if (url_.empty() || key_.empty()) {
    // A throwing constructor runs no destructor, so the child is ended here.
    stop();
    throw std::runtime_error("tolvane-portal did not start: " + exports_ + log());
  }
}

PortalProcess::~PortalProcess() {
  stop();
}

std::map<std::string, std::string> PortalProcess::env() const {
  return {{"TOLVANE_API_URL", url_}, {"TOLVANE_API_KEY", key_}};
}

RunResult PortalProcess::cli(const std::vector<std::string>& args) const {
  RunOptions o;
  o.env = env();
  return runCli(args, o);
}

std::string PortalProcess::log() const {
  std::ifstream f(dir_.path() + "/portal.log", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int PortalProcess::port() const {
  return std::stoi(url_.substr(url_.rfind(':') + 1));
}

long PortalProcess::peakKiB() const {
  std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    // "VmHWM:   5120 kB" gives 5120: stol skips the blanks and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

int PortalProcess::stop() {
  if (pid_ < 0) return -1;
  kill(pid_, SIGTERM);
  int wstatus = 0;
  // A portal that ignores SIGTERM would hang the test run; give it a while, then kill it.
  for (int i = 0; i < 300; ++i) {
    // 300 tries 50 ms apart give about 15 s. Death by SIGTERM returns 128 + 15 = 143.
    if (waitpid(pid_, &wstatus, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &wstatus, 0);
  pid_ = -1;
  return 128 + SIGKILL;
}

}  // namespace tolvane::testing
