// Every configuration reader must turn any bytes into entries or an error value: no crash,
// no escaping exception, no unbounded recursion.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tolvane::config::readYaml(text);
  (void)tolvane::config::readToml(text);
  (void)tolvane::config::readDotenv(text);
  (void)tolvane::config::readJson(text);
  return 0;
}
