// A real tolvane-portal process for end-to-end tests: started on a free port, stopped with
// SIGTERM when the object goes away.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace tolvane::testing {

// Path of the portal binary: $TOLVANE_PORTAL, else tolvane-portal beside the program under test.
std::string portalPath();

class PortalProcess {
 public:
  // Starts `tolvane-portal --port 0 <args>` and waits for its two export lines.
  // Throws when it does not start.
  explicit PortalProcess(const std::vector<std::string>& args = {});
  ~PortalProcess();
  PortalProcess(const PortalProcess&) = delete;
  PortalProcess& operator=(const PortalProcess&) = delete;

  const std::string& url() const { return url_; }
  int port() const;  // the one in url()
  const std::string& key() const { return key_; }
  const std::string& exports() const { return exports_; }  // what it printed on stdout
  // The environment that points tolvane-cli at this portal.
  std::map<std::string, std::string> env() const;
  // tolvane-cli with that environment.
  RunResult cli(const std::vector<std::string>& args) const;
  // Everything the portal wrote to standard error so far (its request log).
  std::string log() const;
  // The most memory the portal has held so far (its peak resident set), in KiB.
  long peakKiB() const;
  // Sends SIGTERM and returns the exit status (128 + signal when killed by one).
  int stop();

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  std::string url_, key_, exports_;
};

}  // namespace tolvane::testing
