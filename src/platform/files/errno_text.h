// The system's text for an errno value, starting in lower case: it ends a longer message
// ("rename /x/a /x/.a.old: permission denied").
#pragma once

#include <cstring>
#include <string>

#include "platform/base/text.h"

namespace tolvane::files {

inline std::string errnoText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = asciiLower(text[0]);
  return text;
}

}  // namespace tolvane::files
