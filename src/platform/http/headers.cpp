#include <algorithm>

#include "platform/base/text.h"
#include "platform/http/http.h"

namespace tolvane::http {

void Headers::set(std::string name, std::string value) {
  auto first = std::find_if(fields_.begin(), fields_.end(),
                            [&](const Field& f) { return equalsIgnoringAsciiCase(f.first, name); });
  if (first == fields_.end()) {
    fields_.emplace_back(std::move(name), std::move(value));
    return;
  }
  first->second = std::move(value);
  fields_.erase(
      std::remove_if(std::next(first), fields_.end(),
                     [&](const Field& f) { return equalsIgnoringAsciiCase(f.first, name); }),
      fields_.end());
}

void Headers::add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

std::string Headers::get(std::string_view name) const {
  for (const Field& f : fields_) {
    if (equalsIgnoringAsciiCase(f.first, name)) return f.second;
  }
  return "";
}

bool Headers::has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [&](const Field& f) { return equalsIgnoringAsciiCase(f.first, name); });
}

std::vector<std::string> Headers::values(std::string_view name) const {
  std::vector<std::string> out;
  for (const Field& f : fields_) {
    if (equalsIgnoringAsciiCase(f.first, name)) out.push_back(f.second);
  }
  return out;
}

void Headers::remove(std::string_view name) {
  fields_.erase(
      std::remove_if(fields_.begin(), fields_.end(),
                     [&](const Field& f) { return equalsIgnoringAsciiCase(f.first, name); }),
      fields_.end());
}

}  // namespace tolvane::http
