// Benchmark driver for rendering large answers.
//   render_bench generate FILE MEGABYTES [SHAPE]
//                                         writes a JSON array of portal-like records:
//                                         SHAPE "devices" (the default) or "people"
//   render_bench json FILE [RUNS]         renders FILE as indented JSON to /dev/null
//   render_bench table FILE [RUNS]        renders FILE as a table to /dev/null
//                                         (RUNS times, printing the lowest CPU time)
//   render_bench measure -- CMD ARGS...   runs CMD (stdout to /dev/null) and prints
//                                         "seconds=S cpu_seconds=C peak_rss_kb=K exit=E"
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "shell/runtime/render.h"

namespace {

using Clock = std::chrono::steady_clock;

// The file's bytes as the answer body. It is mapped rather than read so that the
// figures show rendering, not how costly fresh memory is on the machine at hand.
struct Body {
  const char* data = nullptr;
  std::size_t size = 0;
  std::string_view view() const { return {data, size}; }
};

Body mapFile(const char* path) {
  const int fd = open(path, O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
    std::cerr << "cannot open " << path << "\n";
    std::exit(2);
  }
  void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ,
                 MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (p == MAP_FAILED) {
    std::cerr << "cannot map " << path << "\n";
    std::exit(2);
  }
  close(fd);
  return Body{static_cast<const char*>(p), static_cast<std::size_t>(st.st_size)};
}

// One record in the shape the portal answers with: members in the server's own order,
// texts with escapes and non-ASCII, integers, fractions, booleans, null, a nested object
// and a list.
void appendRecord(std::mt19937_64& rng, long i, std::string& out) {
  static const char* cities[] = {"Oslo",      "Bergen",       "Troms\\u00f8",
                                 "Trondheim", "G\xC3\xA4vle", "Malm\xC3\xB6"};
  static const char* states[] = {"active", "locked", "maintenance", "offline"};
  static const char* words[] = {"north", "gate",  "lobby",   "garage", "east",
                                "wing",  "annex", "service", "door",   "main"};
  char buf[1024];
  const auto r = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  std::string description;
  for (unsigned w = 0, n = 3 + r(10); w < n; ++w) {
    if (w) description += ' ';
    description += words[r(10)];
  }
  if (r(4) == 0) description += " <b>&quot;\\\"entrance\\\"</b>\\n";
  std::snprintf(
      buf, sizeof buf,
      "{\"id\":\"lck_%08ld\",\"name\":\"%s %s %ld\",\"site_id\":\"s-%u\",\"state\":\"%s\","
      "\"battery_level\":%u,\"signal\":%.2f,\"active\":%s,\"created_at\":"
      "\"2026-%02u-%02uT%02u:%02u:%02uZ\",\"updated_at\":\"2026-03-%02uT08:30:00.250Z\","
      "\"floor\":%d,\"position\":{\"lat\":%.6f,\"lng\":%.6f,\"city\":\"%s\"},"
      "\"tags\":[\"%s\",\"%s\"],\"firmware\":\"v%u.%u.%u\",\"notes\":null,"
      "\"description\":\"%s\",\"counter\":%lu}",
      i, words[r(10)], words[r(10)], i, r(500), states[r(4)], r(101), (r(10000) - 5000) / 100.0,
      r(2) ? "true" : "false", 1 + r(12), 1 + r(28), r(24), r(60), r(60), 1 + r(28),
      static_cast<int>(r(40)) - 3, 59.0 + r(1000000) / 1e6, 10.0 + r(1000000) / 1e6, cities[r(6)],
      words[r(10)], words[r(10)], r(5), r(20), r(100), description.c_str(),
      static_cast<unsigned long>(rng() % 10000000000000ULL));
  out += buf;
}

// A record shaped like the people of a listing: eight members, about half the names with
// a non-ASCII letter, half the records with a note holding escaped quotes and backslashes,
// and a fifth of the members short lists or null. Such text leaves the writers' ASCII runs.
void appendPerson(std::mt19937_64& rng, long i, std::string& out) {
  static const char* first[] = {"Anna",         "Erik",        "Maria",        "Lars",
                                "Peter",        "Emma",        "Bj\xC3\xB6rn", "H\xC3\xA5kon",
                                "Chlo\xC3\xA9", "Jos\xC3\xA9", "S\xC3\xB8ren", "Zo\xC3\xAB"};
  static const char* last[] = {"Berg",   "Larsen", "M\xC3\xBCller", "Dubois",
                               "Garcia", "Nilsen", "Martin",        "Smith"};
  static const char* cities[] = {"Oslo",    "Lyon",         "K\xC3\xB6ln",
                                 "Sevilla", "\xC3\x85rhus", "Bergen"};
  static const char* tags[] = {"owner", "tenant", "vip", "board", "guest", "staff"};
  static const char* notes[] = {
      "Prefers \\\"evening\\\" visits; key at caf\xC3\xA9 desk",
      "Path \\\\share\\\\keys, ask for \\\"Mme\\\" at the r\xC3\xA9"
      "ception",
      "Deposit 1\xE2\x80\xAF"
      "200 \xE2\x82\xAC paid \xE2\x80\x94 \\\"ok\\\" per the bank\xE2\x80\xA6 d\xC3\xA9j\xC3\xA0 "
      "vu",
  };
  const auto r = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  const char* given = first[(r(2) ? 6 : 0) + r(6)];
  const char* family = last[r(8)];
  std::string note = "null";
  if (r(2)) note = std::string("\"") + notes[r(3)] + "\"";
  std::string list = "[";
  for (unsigned k = 0, n = 1 + r(3); k < n; ++k) {
    if (k) list += ',';
    list += std::string("\"") + tags[r(6)] + "\"";
  }
  list += ']';
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "{\"id\":\"acc_%08ld\",\"name\":\"%s %s\",\"email\":\"u%ld@example.org\","
                "\"city\":\"%s\",\"note\":%s,\"tags\":%s,\"balance\":%.2f,\"manager\":%s}",
                i, given, family, i, cities[r(6)], note.c_str(), list.c_str(),
                static_cast<int>(r(2000000)) / 100.0 - 5000, r(10) ? "\"mgr_0001\"" : "null");
  out += buf;
}

int generate(const char* path, long megabytes, bool people) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937_64 rng(42);
  const std::size_t target = static_cast<std::size_t>(megabytes) * 1000 * 1000;
  std::size_t written = 1;
  out << '[';
  std::string chunk;
  for (long i = 0; written < target; ++i) {
    if (i) chunk += ',';
    if (people) {
      appendPerson(rng, i, chunk);
    } else {
      appendRecord(rng, i, chunk);
    }
    if (chunk.size() > (1 << 20)) {
      out << chunk;
      written += chunk.size();
      chunk.clear();
    }
  }
  chunk += ']';
  out << chunk;
  written += chunk.size();
  std::cout << "generated " << written << " bytes\n";
  return out ? 0 : 1;
}

// Renders the file `runs` times in one process and prints the lowest CPU time, which
// steadies the figure on a shared machine.
int renderFile(const char* path, bool table, long runs) {
  const Body file = mapFile(path);
  const std::string_view body = file.view();
  std::ofstream devnull("/dev/null", std::ios::binary);
  tolvane::shell::OutputFormat format;
  format.format = table ? "table" : "json";
  double lowest = 0;
  for (long run = 0; run < runs; ++run) {
    timespec before{}, after{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    const tolvane::Status st = tolvane::shell::render(body, format, devnull);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    if (!st.ok()) {
      std::cerr << st.error().msg << "\n";
      return 1;
    }
    const double cpu = (after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
    if (run == 0 || cpu < lowest) lowest = cpu;
  }
  std::fprintf(stderr, "render_cpu_seconds=%.3f\n", lowest);
  return 0;
}

int measure(char** argv) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open("/dev/null", O_WRONLY);
    dup2(fd, 1);
    execvp(argv[0], argv);
    std::perror("exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("seconds=%.3f cpu_seconds=%.3f peak_rss_kb=%ld exit=%d\n", seconds, cpu,
              usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "generate" && (argc == 4 || argc == 5)) {
    const std::string shape = argc == 5 ? argv[4] : "devices";
    if (shape == "devices" || shape == "people") {
      return generate(argv[2], std::atol(argv[3]), shape == "people");
    }
  }
  if ((cmd == "json" || cmd == "table") && (argc == 3 || argc == 4)) {
    const long runs = argc == 4 ? std::atol(argv[3]) : 1;
    if (runs > 0) return renderFile(argv[2], cmd == "table", runs);
  }
  if (cmd == "measure" && argc > 3 && std::strcmp(argv[2], "--") == 0) return measure(argv + 3);
  std::cerr << "usage: render_bench generate FILE MB [devices|people] | json FILE | table FILE | "
               "measure -- CMD...\n";
  return 2;
}
