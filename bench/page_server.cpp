// A local portal stand-in for the benchmarks: serves a long account listing page by page, or
// one file as a single answer.
//   page_server [PAGES [PER_PAGE]]
//   page_server --file FILE
// Prints the port it listens on (127.0.0.1) as one line on stdout, then serves
//   GET /rest/v1/accounts?page=N  page N of PAGES (default 1000) with PER_PAGE (default 100)
//                                 records, and "X-Next-Page: N+1" on every page but the last;
//                                 with --file, FILE's bytes whatever the page
//   GET /stats                    "connections=C requests=R": TCP connections accepted and
//                                 requests answered so far, this request included
// Stops on SIGTERM or SIGINT and prints the same counts on stderr.
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<long> connections{0};
std::atomic<long> requests{0};

// The server hands every accepted connection to its task queue exactly once, so wrapping the
// queue counts connections without reaching into the server's private parts.
class CountingPool : public httplib::ThreadPool {
 public:
  using httplib::ThreadPool::ThreadPool;
  void enqueue(std::function<void()> fn) override {
    connections.fetch_add(1);
    httplib::ThreadPool::enqueue(std::move(fn));
  }
};

// Deterministic pseudo-random numbers so that every run serves the same bytes.
struct Lcg {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
  template <std::size_t N>
  const char* pick(const char* const (&list)[N]) {
    return list[next() % N];
  }
};

const char* const kFirst[] = {"Anna",   "Björn", "Chloé", "Dmitri", "Eva",   "Farah",
                              "Gustav", "Hanna", "Ismo",  "Jonas",  "Karin", "Lars",
                              "Maja",   "Nils",  "Olga",  "Per",    "Ronja", "Sami"};
const char* const kLast[] = {"Andersson", "Berg",      "Carlsson",  "Dahl",     "Ek",
                             "Forsberg",  "Gran",      "Holm",      "Isaksson", "Johansson",
                             "Karlsson",  "Lindqvist", "Magnusson", "Nyström",  "O'Neill"};
const char* const kStates[] = {"active", "active", "active", "invited", "suspended"};
const char* const kLocales[] = {"sv-SE", "en-GB", "fi-FI", "nb-NO", "de-DE"};
const char* const kRoles[] = {"tenant_admin", "resident", "staff", "contractor"};

std::string timestamp(Lcg& rng) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "20%02u-%02u-%02uT%02u:%02u:%02u.%03uZ", 19 + rng.next() % 6,
                1 + rng.next() % 12, 1 + rng.next() % 28, rng.next() % 24, rng.next() % 60,
                rng.next() % 60, rng.next() % 1000);
  return buf;
}

void appendRecord(std::string& out, long n, Lcg& rng) {
  const char* first = rng.pick(kFirst);
  const char* last = rng.pick(kLast);
  char buf[160];
  out += "{\"id\":\"acc_";
  std::snprintf(buf, sizeof buf, "%08lx", n * 2654435761L & 0xffffffffL);
  out += buf;
  out += "\",\"email\":\"";
  out += first;
  out += '.';
  out += last;
  std::snprintf(buf, sizeof buf, "%ld@example.com", n);
  out += buf;
  out += "\",\"name\":\"";
  out += first;
  out += ' ';
  out += last;
  out += "\",\"state\":\"";
  out += rng.pick(kStates);
  out += "\",\"locale\":\"";
  out += rng.pick(kLocales);
  std::snprintf(buf, sizeof buf, "\",\"phone\":\"+46 7%u %03u %02u %02u\"", rng.next() % 10,
                rng.next() % 1000, rng.next() % 100, rng.next() % 100);
  out += buf;
  out += ",\"created_at\":\"" + timestamp(rng) + "\",\"updated_at\":\"" + timestamp(rng) + '"';
  if (rng.next() % 4 == 0) {
    out += ",\"last_sign_in_at\":null";
  } else {
    out += ",\"last_sign_in_at\":\"" + timestamp(rng) + '"';
  }
  std::snprintf(buf, sizeof buf,
                ",\"memberships\":[{\"tenant_id\":\"ten_%06u\",\"role\":\"%s\",\"unit_count\":%u}]",
                rng.next() % 1000000, rng.pick(kRoles), rng.next() % 5);
  out += buf;
  std::snprintf(buf, sizeof buf,
                ",\"metadata\":{\"employee_number\":%u,\"badge\":true,\"source\":\"import\"},"
                "\"credit\":%u.%02u}",
                rng.next() % 100000, rng.next() % 10000, rng.next() % 100);
  out += buf;
}

std::vector<std::string> makePages(int pages, int perPage) {
  std::vector<std::string> bodies;
  bodies.reserve(pages);
  Lcg rng{42};
  long n = 0;
  for (int p = 0; p < pages; ++p) {
    std::string body = "[";
    for (int i = 0; i < perPage; ++i) {
      if (i > 0) body += ',';
      appendRecord(body, n++, rng);
    }
    body += ']';
    bodies.push_back(std::move(body));
  }
  return bodies;
}

std::string counts() {
  return "connections=" + std::to_string(connections.load()) +
         " requests=" + std::to_string(requests.load()) + "\n";
}

// The whole file as one page, or nothing when it cannot be read.
std::vector<std::string> readPage(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return {};
  return {std::move(body)};
}

}  // namespace

int main(int argc, char** argv) {
  const bool fromFile = argc == 3 && std::string(argv[1]) == "--file";
  const int pagesAsked = argc > 1 && !fromFile ? std::atoi(argv[1]) : 1000;
  const int perPage = argc > 2 && !fromFile ? std::atoi(argv[2]) : 100;
  const std::vector<std::string> bodies =
      fromFile ? readPage(argv[2]) : makePages(pagesAsked, std::max(perPage, 0));
  const int pages = static_cast<int>(bodies.size());
  if (pages < 1 || perPage < 0) {
    std::cerr << "usage: page_server [PAGES [PER_PAGE]] | page_server --file FILE\n";
    return 2;
  }

  // Block the stop signals before any thread starts, so only the waiter below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  httplib::Server server;
  server.new_task_queue = [] { return new CountingPool(8); };
  server.set_tcp_nodelay(true);  // accepted sockets inherit it from the listener
  server.set_keep_alive_max_count(1000000);
  server.set_keep_alive_timeout(30);

  // Answers go out uncompressed, as curl gets them without --compressed: the benchmarks
  // compare the clients' work on the same bytes (and the library's brotli would take the
  // server seconds for a large answer). The request is the library's own, not a constant.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    const_cast<httplib::Headers&>(req.headers).erase("Accept-Encoding");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get("/rest/v1/accounts", [&](const httplib::Request& req, httplib::Response& res) {
    requests.fetch_add(1);
    long page = 1;
    if (req.has_param("page")) page = std::atol(req.get_param_value("page").c_str());
    if (fromFile) page = 1;
    if (page >= 1 && page <= pages) {
      res.set_content(bodies[page - 1], "application/json");
      if (page < pages) res.set_header("X-Next-Page", std::to_string(page + 1));
    } else {
      res.set_content("[]", "application/json");
    }
  });
  server.Get("/stats", [](const httplib::Request&, httplib::Response& res) {
    requests.fetch_add(1);
    res.set_content(counts(), "text/plain");
  });

  const int port = server.bind_to_any_port("127.0.0.1");
  if (port < 0) {
    std::cerr << "page_server: cannot bind\n";
    return 1;
  }
  std::cout << port << std::endl;

  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
  });
  server.listen_after_bind();
  kill(getpid(), SIGTERM);  // wakes the waiter if the server ended on its own
  waiter.join();
  std::cerr << "page_server: " << counts();
  return 0;
}
