// tolvane-portal: a local stand-in of the portal API with a demo estate, for trying the
// command line and scripts without a real portal.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "portal/portal.h"
#include "portal/secrets.h"
#include "portal/server.h"
#include "portal/values.h"

namespace {

// Goes to standard output for --help and to standard error after a wrong option. The defaults
// named in it are set elsewhere, such as 250 accounts in PortalOptions, and must be changed
// together with them.
constexpr const char* kUsage = R"USAGE(Usage: tolvane-portal [options]

A local portal API on loopback with a demo estate. Prints these lines for the shell on
standard output, then closes it:
  export TOLVANE_API_URL='http://127.0.0.1:PORT'
  export TOLVANE_API_KEY='KEY'
  # stop it with: kill PID
so `eval "$(tolvane-portal --port 0 &)"` points tolvane-cli at it. One line per request
goes to standard error. SIGINT or SIGTERM stops it.

Options:
  --port N           port to listen on (default 7480; 0 picks a free one)
  --host ADDR        address to listen on (default 127.0.0.1)
  --db PATH          keep the records in this SQLite file (default: in memory); a new file
                     gets the demo estate and a key, an existing one keeps both
  --api-key KEY      the key to expect (default: the database's, or a new random one)
  --seed N           which demo estate to make (default 1)
  --accounts N       how many accounts the demo estate holds (default 250)
  --empty            start without the demo estate
  --now TIME         the moment the demo estate's times lead up to (RFC 3339; default now)
  --search-limit N   candidates a search collects before it stops (default 10000)
  --tls-cert FILE    serve HTTPS with this certificate (PEM) ...
  --tls-key FILE     ... and this private key (PEM)
  --quiet            no request log
  --help             this text
)USAGE";

// Filled by parse(): `portal` goes to Portal::open and `serve` to serve(). Options not given keep
// the defaults of the two structs.
struct Args {
  tolvane::portal::PortalOptions portal;
  tolvane::portal::ServeOptions serve;
};

// Checks the lower bound only; callers with an upper one test it themselves. `out` is left alone
// on failure.
bool number(const std::string& text, std::int64_t min, std::int64_t& out) {
  auto n = tolvane::portal::parseInteger(text);
  if (!n || *n < min) return false;
  out = *n;
  return true;
}

// Returns an error text, or an empty one.
std::string parse(const std::vector<std::string>& argv, Args& a, bool& help) {
  for (std::size_t i = 0; i < argv.size(); ++i) {
    std::string name = argv[i], value;
    bool inlineValue = false;
    // Splits at the first "=", so "--db=a=b" gives the value "a=b".
    if (const auto eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (name == "--help" || name == "-h") {
      // Parsing goes on, but main looks at `help` before the error text: "--help --bad" prints the
      // help, while "--bad --help" stops at the first word and reports it.
      help = true;
      continue;
    }
    if (name == "--empty" || name == "--quiet") {
      if (inlineValue) return name + " takes no value";
      if (name == "--empty") a.portal.seedEstate = false;
      if (name == "--quiet") a.serve.log = false;
      continue;
    }
    static const std::string valued[] = {"--port",     "--host",     "--db",  "--api-key",
                                         "--seed",     "--accounts", "--now", "--search-limit",
                                         "--tls-cert", "--tls-key"};
    // Tested before a value is taken, so a mistyped option at the end is called unknown and not
    // short of a value.
    if (std::find(std::begin(valued), std::end(valued), name) == std::end(valued)) {
      return "unknown option " + name;
    }
    if (!inlineValue) {
      if (i + 1 >= argv.size()) return name + " needs a value";
      // The next word is taken whatever it looks like: "--db --quiet" names a file "--quiet".
      value = argv[++i];
    }
    std::int64_t n = 0;
    if (name == "--port") {
      if (!number(value, 0, n) || n > 65535) return "--port must be 0 to 65535";
      a.serve.port = static_cast<int>(n);
    } else if (name == "--host") {
      a.serve.host = value;
    } else if (name == "--db") {
      a.portal.db = value;
    } else if (name == "--api-key") {
      // The key is printed between single quotes in a line the shell evaluates, where a quote
      // inside it would end the string early.
      if (!tolvane::portal::validApiKey(value)) {
        return "--api-key must be a non-empty word without quotes";
      }
      a.portal.apiKey = value;
    } else if (name == "--seed") {
      if (!number(value, 0, n)) return "--seed must be a whole number";
      a.portal.seed = static_cast<std::uint64_t>(n);
    } else if (name == "--accounts") {
      if (!number(value, 0, n) || n > 10'000'000) return "--accounts must be 0 to 10000000";
      a.portal.accounts = n;
    } else if (name == "--search-limit") {
      if (!number(value, 1, n)) return "--search-limit must be a whole number from 1";
      a.portal.searchLimit = n;
    } else if (name == "--now") {
      auto t = tolvane::portal::storedTime(value);
      // Brought to the stored form first; epochSeconds then reads that form, so its result is used
      // without another check.
      if (!t) return "--now must be an RFC 3339 time";
      a.portal.seedNow = *tolvane::portal::epochSeconds(*t);
    } else if (name == "--tls-cert") {
      a.serve.tlsCert = value;
    } else if (name == "--tls-key") {
      a.serve.tlsKey = value;
    } else {
      // Reached when a name is listed in `valued` but has no branch above; a new option with a
      // value needs both.
      return "unknown option " + name;
    }
  }
  // Tested after the loop, so the two options may come in either order.
  if (a.serve.tlsCert.empty() != a.serve.tlsKey.empty()) {
    return "--tls-cert and --tls-key go together";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  bool help = false;
  const std::string problem = parse(std::vector<std::string>(argv + 1, argv + argc), args, help);
  if (help) {
    std::cout << kUsage;
    return 0;
  }
  if (!problem.empty()) {
    std::cerr << "tolvane-portal: " << problem << "\n" << kUsage;
    // Status 2 means wrong usage; failures to open or serve end with 1.
    return 2;
  }
  // Before any thread starts, so every thread inherits the mask.
  tolvane::portal::blockStopSignals();
  // A client that hangs up, or a log reader that goes away, must not end the portal.
  std::signal(SIGPIPE, SIG_IGN);
  auto portal = tolvane::portal::Portal::open(args.portal);
  if (!portal) {
    std::cerr << "tolvane-portal: " << portal.error().msg << "\n";
    return 1;
  }
  // The callback receives the address because with port 0 the number is not known beforehand. The
  // key is asked from the portal, as it may come from the database or be newly made.
  const auto status = tolvane::portal::serve(**portal, args.serve, [&](const std::string& url) {
    std::printf(
        "export TOLVANE_API_URL='%s'\nexport TOLVANE_API_KEY='%s'\n# stop it with: kill %ld\n",
        url.c_str(), (*portal)->apiKey().c_str(), static_cast<long>(getpid()));
    // Output to a pipe is buffered, so the lines are pushed out before the stream is pointed
    // elsewhere.
    std::fflush(stdout);
    // Whoever reads these lines sees the end of them now, even while the portal runs on.
    std::freopen("/dev/null", "w", stdout);
    // On standard error, because standard output is meant for the shell to evaluate.
    std::fprintf(stderr, "tolvane-portal: serving %s (%s); SIGINT or SIGTERM stops it\n",
                 url.c_str(), args.portal.db.c_str());
  });
  if (!status) {
    std::cerr << "tolvane-portal: " << status.error().msg << "\n";
    return 1;
  }
  std::fprintf(stderr, "tolvane-portal: stopped\n");
  return 0;
}
