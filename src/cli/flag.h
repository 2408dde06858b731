// Typed command-line flags. Each flag writes straight into storage its owner provides and
// remembers whether the user gave it, so callers can tell "absent" from "given its default".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::cli {

enum class FlagKind { String, Int32, Float32, Bool, StringArray };

class Flag {
 public:
  using Storage =
      std::variant<std::string*, std::int32_t*, float*, bool*, std::vector<std::string>*>;

  Flag(std::string name, Storage storage, std::string help);

  const std::string& name() const { return name_; }
  // The help text as registered (back quotes included; the help layout strips them).
  const std::string& help() const { return help_; }
  FlagKind kind() const { return static_cast<FlagKind>(storage_.index()); }
  // Given on the command line, whatever its value.
  bool changed() const { return changed_; }
  bool required() const { return required_; }
  char shorthand() const { return shorthand_; }

  Flag& markRequired() {
    required_ = true;
    return *this;
  }
  Flag& setShorthand(char letter) {
    shorthand_ = letter;
    return *this;
  }

  // The parsed value; nullptr when the flag is of another kind.
  const std::string* stringValue() const;
  const std::int32_t* int32Value() const;
  const float* float32Value() const;
  const bool* boolValue() const;
  const std::vector<std::string>* stringArrayValue() const;

  // Converts `text` into the storage (a list flag appends) and marks the flag changed.
  // The error is the converter's description, e.g. `parsing "abc": invalid syntax`.
  Status set(std::string_view text);

  // "string", "int32", "float32", "bool" or "stringArray".
  std::string_view typeName() const;
  // The default as shown in help; empty when it is the kind's zero value.
  const std::string& defaultText() const { return defaultText_; }
  void setDefaultText(std::string text) { defaultText_ = std::move(text); }

 private:
  std::string name_;
  std::string help_;
  std::string defaultText_;
  Storage storage_;
  char shorthand_ = 0;
  bool changed_ = false;
  bool required_ = false;
};

// The flags of one command, in registration order. Registering sets the storage to the
// default; references to registered flags stay valid for the set's lifetime.
class FlagSet {
 public:
  Flag& addString(std::string name, std::string* storage, std::string def, std::string help);
  Flag& addInt32(std::string name, std::int32_t* storage, std::int32_t def, std::string help);
  Flag& addFloat32(std::string name, float* storage, float def, std::string help);
  Flag& addBool(std::string name, bool* storage, bool def, std::string help);
  Flag& addStringArray(std::string name, std::vector<std::string>* storage,
                       std::vector<std::string> def, std::string help);

  Flag* lookup(std::string_view name) const;
  Flag* lookupShorthand(char letter) const;
  const std::vector<std::unique_ptr<Flag>>& all() const { return flags_; }
  bool empty() const { return flags_.empty(); }

 private:
  Flag& add(std::unique_ptr<Flag> flag);
  std::vector<std::unique_ptr<Flag>> flags_;
};

}  // namespace tolvane::cli
