/*
 * Discards the bytes, so an interrupt here leaves the progress line standing.
 */
#include "shell/paging/signal_write.h"

namespace tolvane::shell {

void writeStandardErrorFromSignal(const char*, std::size_t) {}

}  // namespace tolvane::shell
