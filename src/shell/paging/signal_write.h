// Writing from a signal handler, which may only hand bytes to the system.
#pragma once

#include <cstddef>

namespace tolvane::shell {

// Writes the bytes to standard error with the one call a signal handler may make; where
// there is no such call (Windows), writes nothing.
void writeStandardErrorFromSignal(const char* bytes, std::size_t size);

}  // namespace tolvane::shell
