/*
 * Registers flags and converts their text into storage that the caller owns. Each add function in
 * FlagSet creates a Flag around a typed pointer, records the default's help text and writes the
 * default through the pointer. Later, Flag::set() picks the conversion from the pointer's type and
 * marks the flag changed once it succeeds. The storage must outlive the flags, because they keep
 * only the pointer and read values back through it.
 */
#include "cli/flag.h"

#include <charconv>

#include "cli/value_parsers.h"
#include "platform/base/quote.h"

namespace tolvane::cli {
namespace {

// The variant holds a T*, so get_if yields a pointer to that pointer; any other kind gives
// nullptr.
template <typename T>
const T* typed(const Flag::Storage& storage) {
  if (auto p = std::get_if<T*>(&storage)) return *p;
  return nullptr;
}

std::string floatText(float v) {
  char buf[32];
  // This form of to_chars writes the shortest text that reads back as the same float, so 0.1f
  // shows as "0.1". It adds no terminating zero, hence the end pointer in the next line.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Converts flag text into whichever storage the flag has.
struct Setter {
  std::string_view text;
  // True until a value has been set successfully; only the list conversion looks at it.
  bool first;
  Status operator()(std::string* s) const {
    s->assign(text);
    return Status::success();
  }
  Status operator()(std::vector<std::string>* list) const {
    if (first) list->clear();  // a given list replaces the default rather than extending it
    list->emplace_back(text);
    return Status::success();
  }
  Status operator()(std::int32_t* v) const { return store(parseInt32(text), v); }
  Status operator()(float* v) const { return store(parseFloat32(text), v); }
  Status operator()(bool* v) const { return store(parseBool(text), v); }

  template <typename T>
  static Status store(Result<T> parsed, T* target) {
    // Returns before touching the target, so text that does not parse leaves the earlier value in
    // place.
    if (!parsed) return parsed.error();
    *target = parsed.value();
    return Status::success();
  }
};

}  // namespace

Flag::Flag(std::string name, Storage storage, std::string help)
    : name_(std::move(name)), help_(std::move(help)), storage_(storage) {}

const std::string* Flag::stringValue() const {
  return typed<std::string>(storage_);
}
const std::int32_t* Flag::int32Value() const {
  return typed<std::int32_t>(storage_);
}
const float* Flag::float32Value() const {
  return typed<float>(storage_);
}
const bool* Flag::boolValue() const {
  return typed<bool>(storage_);
}
const std::vector<std::string>* Flag::stringArrayValue() const {
  return typed<std::vector<std::string>>(storage_);
}

// For a list with default {"a", "b"}, setting "x" clears it and leaves {"x"}; setting "y" then
// gives {"x", "y"}. A failed conversion does not mark the flag changed.
Status Flag::set(std::string_view text) {
  Status st = std::visit(Setter{text, !changed_}, storage_);
  if (st) changed_ = true;
  return st;
}

// kind() is the variant's index cast to FlagKind, so the enumerators must stay in the same order
// as the alternatives of Storage.
std::string_view Flag::typeName() const {
  switch (kind()) {
    case FlagKind::String:
      return "string";
    case FlagKind::Int32:
      return "int32";
    case FlagKind::Float32:
      return "float32";
    case FlagKind::Bool:
      return "bool";
    case FlagKind::StringArray:
      return "stringArray";
  }
  return "";
}

// The vector owns pointers, so when it grows the Flag objects stay where they are and returned
// references remain valid.
Flag& FlagSet::add(std::unique_ptr<Flag> flag) {
  flags_.push_back(std::move(flag));
  return *flags_.back();
}

Flag& FlagSet::addString(std::string name, std::string* storage, std::string def,
                         std::string help) {
  Flag& f = add(std::make_unique<Flag>(std::move(name), storage, std::move(help)));
  // The help text is made from the default before the default is moved into the storage.
  if (!def.empty()) f.setDefaultText(quote(def));
  *storage = std::move(def);
  return f;
}

Flag& FlagSet::addInt32(std::string name, std::int32_t* storage, std::int32_t def,
                        std::string help) {
  Flag& f = add(std::make_unique<Flag>(std::move(name), storage, std::move(help)));
  // Zero leaves the text empty, which help takes as having no default to show.
  if (def != 0) f.setDefaultText(std::to_string(def));
  *storage = def;
  return f;
}

Flag& FlagSet::addFloat32(std::string name, float* storage, float def, std::string help) {
  Flag& f = add(std::make_unique<Flag>(std::move(name), storage, std::move(help)));
  if (def != 0) f.setDefaultText(floatText(def));
  *storage = def;
  return f;
}

Flag& FlagSet::addBool(std::string name, bool* storage, bool def, std::string help) {
  Flag& f = add(std::make_unique<Flag>(std::move(name), storage, std::move(help)));
  if (def) f.setDefaultText("true");
  *storage = def;
  return f;
}

Flag& FlagSet::addStringArray(std::string name, std::vector<std::string>* storage,
                              std::vector<std::string> def, std::string help) {
  Flag& f = add(std::make_unique<Flag>(std::move(name), storage, std::move(help)));
  if (!def.empty()) {
    std::string text = "[";
    // {"a", "b"} shows as "[a,b]".
    for (std::size_t i = 0; i < def.size(); ++i) text += (i ? "," : "") + def[i];
    f.setDefaultText(text + "]");
  }
  *storage = std::move(def);
  return f;
}

// Searches in registration order, and add() does not reject duplicates, so the first flag of a
// name wins.
Flag* FlagSet::lookup(std::string_view name) const {
  for (const auto& f : flags_) {
    if (f->name() == name) return f.get();
  }
  return nullptr;
}

// The letter must not be 0, the value stored by flags without a shorthand.
Flag* FlagSet::lookupShorthand(char letter) const {
  for (const auto& f : flags_) {
    if (f->shorthand() == letter) return f.get();
  }
  return nullptr;
}

}  // namespace tolvane::cli
