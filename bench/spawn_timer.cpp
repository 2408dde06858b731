// Times short process runs for the start-up benchmark.
//   spawn_timer ROUNDS -- CMD1 ARGS... -- CMD2 ARGS... ...
// Every round starts each command once, in turn, with stdin, stdout and stderr on /dev/null,
// so load that comes and goes on a shared machine falls on all commands alike. Prints one line
// per command: "wall_median_us=W wall_p25_us=A wall_p75_us=B cpu_median_us=C failures=F".
// CPU time is the child's user plus system time from wait4.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Samples {
  std::vector<double> wall;
  std::vector<double> cpu;
  int failures = 0;
};

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * (v.size() - 1) + 0.5)];
}

void runOnce(char** argv, Samples& s) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv, environ) != 0) {
    posix_spawn_file_actions_destroy(&files);
    ++s.failures;
    return;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double wall = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&files);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ++s.failures;
    return;
  }
  s.wall.push_back(wall);
  s.cpu.push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec +
                  usage.ru_stime.tv_usec);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 0;
  std::vector<std::vector<char*>> commands;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      commands.emplace_back();
    } else if (!commands.empty()) {
      commands.back().push_back(argv[i]);
    }
  }
  if (rounds < 1 || commands.empty() ||
      std::any_of(commands.begin(), commands.end(), [](const auto& c) { return c.empty(); })) {
    std::fprintf(stderr, "usage: spawn_timer ROUNDS -- CMD ARGS... [-- CMD ARGS...]...\n");
    return 2;
  }
  for (auto& c : commands) c.push_back(nullptr);
  std::vector<Samples> samples(commands.size());
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t c = 0; c < commands.size(); ++c) runOnce(commands[c].data(), samples[c]);
  }
  for (const auto& s : samples) {
    std::printf(
        "wall_median_us=%.0f wall_p25_us=%.0f wall_p75_us=%.0f cpu_median_us=%.0f "
        "failures=%d\n",
        quantile(s.wall, 0.5), quantile(s.wall, 0.25), quantile(s.wall, 0.75), quantile(s.cpu, 0.5),
        s.failures);
  }
  return 0;
}
