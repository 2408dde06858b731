/*
 * One write() to descriptor 2, which is async-signal-safe; a short or failed write goes
 * unreported.
 */
#include <unistd.h>

#include "shell/paging/signal_write.h"

namespace tolvane::shell {

void writeStandardErrorFromSignal(const char* bytes, std::size_t size) {
  [[maybe_unused]] auto n = ::write(2, bytes, size);
}

}  // namespace tolvane::shell
