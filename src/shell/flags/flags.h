// Flag kinds of the leaf commands and the bindings that copy a given flag into its request field.
//
// The parser writes into storage the bindings own; a field becomes present only in the action
// prologue (`runBindings`), and only when the user gave the flag, so a flag given with its
// default value (`--page 0`, `--active=false`, `--name-eq ""`) still makes the field present.
// Each leaf owns its Bindings and its request record for the run, so nothing here is shared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "platform/base/result.h"
#include "platform/json/json.h"
#include "platform/time/rfc3339.h"

namespace tolvane::shell {

// One step of the action prologue: copies one flag into its request field.
using binding = std::function<Status()>;

// One leaf's bindings in flag registration order, with the command its flags are defined on.
class Bindings {
 public:
  explicit Bindings(cli::Command& cmd) : cmd_(&cmd) {}
  cli::Command& command() const { return *cmd_; }
  void add(binding b) { steps_.push_back(std::move(b)); }
  const std::vector<binding>& steps() const { return steps_; }

 private:
  cli::Command* cmd_;
  std::vector<binding> steps_;
};

// A binding that runs `inner` only when flag `name` of `cmd` was given on the command line.
binding onSet(cli::Command& cmd, std::string_view name, binding inner);

// The action prologue: runs the bindings in registration order; the first error ends it.
Status runBindings(const Bindings& bindings);

void optString(Bindings& b, std::optional<std::string>& field, std::string_view name,
               std::string_view help);
void optInt32(Bindings& b, std::optional<int32_t>& field, std::string_view name,
              std::string_view help);
void optFloat32(Bindings& b, std::optional<float>& field, std::string_view name,
                std::string_view help);
// Help shown as "<help> (--<name> or --<name>=false)".
void optBool(Bindings& b, std::optional<bool>& field, std::string_view name, std::string_view help);
// Parsed as RFC 3339 in the prologue; "--<name>: \"<text>\" is not an RFC 3339 timestamp".
void optTime(Bindings& b, std::optional<time::Time>& field, std::string_view name,
             std::string_view help);
// One element per occurrence, in command-line order; commas do not split.
void optStringSlice(Bindings& b, std::optional<std::vector<std::string>>& field,
                    std::string_view name, std::string_view help);
// Decoded in the prologue. Present with a map: the field holds an object Value. Present with no
// map (the literal `null`): the field holds a null Value, which a body writes as null.
// Fails with "--<name>: <reader's description>" for empty text, malformed JSON or a non-object.
void optJSONMap(Bindings& b, std::optional<json::Value>& field, std::string_view name,
                std::string_view help);

// E is a generated enumerated text kind: anything brace-constructible from a std::string
// (a struct holding one `std::string value`, for instance). No value list is checked.
template <class E>
void optEnum(Bindings& b, std::optional<E>& field, std::string_view name, std::string_view help);

// Required kinds: the parser writes straight into the field and the flag is marked required.
void reqString(Bindings& b, std::string& field, std::string_view name, std::string_view help);
void reqInt32(Bindings& b, int32_t& field, std::string_view name, std::string_view help);
// Its binding always runs (after the parser's required check) and parses the text.
void reqTime(Bindings& b, time::Time& field, std::string_view name, std::string_view help);

namespace detail {
// Defines a text flag with storage the binding will own and returns that storage.
std::shared_ptr<std::string> textFlag(cli::Command& cmd, std::string_view name,
                                      std::string_view help);
}  // namespace detail

template <class E>
void optEnum(Bindings& b, std::optional<E>& field, std::string_view name, std::string_view help) {
  auto storage = detail::textFlag(b.command(), name, help);
  b.add(onSet(b.command(), name, [&field, storage]() -> Status {
    field = E{*storage};
    return Status::success();
  }));
}

}  // namespace tolvane::shell
