// TCP on 127.0.0.1 for the stand-in servers and relays of the tests.
#pragma once

namespace tolvane::testing {

// A socket listening on 127.0.0.1 at a port the system picks, which goes to *port. Throws
// std::runtime_error when that fails.
int listenOnLoopback(int* port);
// A socket connected to 127.0.0.1:port, or -1.
int connectToLoopback(int port);

}  // namespace tolvane::testing
