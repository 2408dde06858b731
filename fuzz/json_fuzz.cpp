// Any bytes: the reader must not crash, and what it accepts must survive a write/read
// round trip unchanged in both layouts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/json/json.h"
#include "platform/json/scan.h"

using namespace tolvane::json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto v = parse(text);
  // The validator and the parser must accept exactly the same texts, so a verdict that differs
  // either way aborts.
  if (validate(text).ok() != v.ok()) std::abort();
  if (!v.ok()) {
    if (v.error().msg.empty()) std::abort();
    return 0;
  }
  const std::string compact = writeCompact(*v);
  auto again = parse(compact);
  // Comparing the compact texts as well as the values also catches a difference that value
  // equality overlooks.
  if (!again.ok() || !(*again == *v) || writeCompact(*again) != compact) std::abort();
  auto indented = parse(writeIndented(*v));
  if (!indented.ok() || !(*indented == *v)) std::abort();
  auto items = splitArray(text);
  // Splitting must succeed exactly when the parsed value is an array: "[1,2]" gives two items,
  // "{}" an error.
  if (items.ok() != v->isArray()) std::abort();
  if (items.ok()) {
    // Equal sizes are settled first, so the loop's index stays inside both lists.
    if (items->size() != v->array().size()) std::abort();
    for (std::size_t i = 0; i < items->size(); ++i) {
      auto item = parse((*items)[i]);
      if (!item.ok() || !(*item == v->array()[i])) std::abort();
    }
  }
  return 0;
}
