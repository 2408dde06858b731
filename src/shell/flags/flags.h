// Flag kinds of the leaf commands and the bindings that copy a given flag into its request field.
//
// The parser writes into storage owned here; a field becomes present only in the action
// prologue (`runBindings`), and only when the user gave the flag, so a flag given with its
// default value (`--page 0`, `--active=false`, `--name-eq ""`) still makes the field present.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

// Each command's bindings in flag registration order. A command with none has no entry.
std::map<const cli::Command*, std::vector<binding>>& bindings();

// A binding that runs `inner` only when flag `name` of `cmd` was given on the command line.
binding onSet(cli::Command& cmd, std::string_view name, binding inner);

// The action prologue: runs the command's bindings in registration order; the first error ends it.
Status runBindings(cli::Command& cmd);

void optString(cli::Command& cmd, std::optional<std::string>& field, std::string_view name,
               std::string_view help);
void optInt32(cli::Command& cmd, std::optional<int32_t>& field, std::string_view name,
              std::string_view help);
void optFloat32(cli::Command& cmd, std::optional<float>& field, std::string_view name,
                std::string_view help);
// Help shown as "<help> (--<name> or --<name>=false)".
void optBool(cli::Command& cmd, std::optional<bool>& field, std::string_view name,
             std::string_view help);
// Parsed as RFC 3339 in the prologue; "--<name>: \"<text>\" is not an RFC 3339 timestamp".
void optTime(cli::Command& cmd, std::optional<time::Time>& field, std::string_view name,
             std::string_view help);
// One element per occurrence, in command-line order; commas do not split.
void optStringSlice(cli::Command& cmd, std::optional<std::vector<std::string>>& field,
                    std::string_view name, std::string_view help);
// Decoded in the prologue. Present with a map: the field holds an object Value. Present with no
// map (the literal `null`): the field holds a null Value, which a body writes as null.
// Fails with "--<name>: <reader's description>" for empty text, malformed JSON or a non-object.
void optJSONMap(cli::Command& cmd, std::optional<json::Value>& field, std::string_view name,
                std::string_view help);

// E is a generated enumerated text kind: anything brace-constructible from a std::string
// (a struct holding one `std::string value`, for instance). No value list is checked.
template <class E>
void optEnum(cli::Command& cmd, std::optional<E>& field, std::string_view name,
             std::string_view help);

// Required kinds: the parser writes straight into the field and the flag is marked required.
void reqString(cli::Command& cmd, std::string& field, std::string_view name, std::string_view help);
void reqInt32(cli::Command& cmd, int32_t& field, std::string_view name, std::string_view help);
// Its binding always runs (after the parser's required check) and parses the text.
void reqTime(cli::Command& cmd, time::Time& field, std::string_view name, std::string_view help);

namespace detail {
// Defines a text flag with private storage and returns that storage.
std::shared_ptr<std::string> textFlag(cli::Command& cmd, std::string_view name,
                                      std::string_view help);
void addBinding(cli::Command& cmd, binding b);
}  // namespace detail

template <class E>
void optEnum(cli::Command& cmd, std::optional<E>& field, std::string_view name,
             std::string_view help) {
  auto storage = detail::textFlag(cmd, name, help);
  detail::addBinding(cmd, onSet(cmd, name, [&field, storage]() -> Status {
                       field = E{*storage};
                       return Status::success();
                     }));
}

}  // namespace tolvane::shell
