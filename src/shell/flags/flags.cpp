/*
 * Defines flags on a leaf command and, for most kinds, records a step that later moves the parsed
 * value into the request record. The order is fixed: register the flags, let the parser fill the
 * storage, run the bindings, then read the record. The parser holds a bare pointer to the storage
 * while the step shares its ownership, so the Bindings must live until parsing and the prologue
 * are over. Required text and integers skip the step, as the parser writes them into the record
 * directly.
 */
#include "shell/flags/flags.h"

#include <utility>

#include "platform/base/quote.h"

namespace tolvane::shell {

namespace {

const std::string kTimeSuffix = " (RFC 3339, e.g. 2026-01-31T00:00:00Z)";

std::string withSuffix(std::string_view help, const std::string& suffix) {
  return std::string(help) + suffix;
}

// A binding that copies the flag's storage into the field unchanged.
template <class T, class Field>
binding copyInto(std::shared_ptr<T> storage, std::optional<Field>& field) {
  // The storage is captured by value to keep it alive, the field by reference, so the record must
  // stay where it is until the step has run. Assigning makes the optional present even when the
  // value is 0, false or empty.
  return [storage, &field]() -> Status {
    field = *storage;
    return Status::success();
  };
}

// A binding that parses the flag's text as RFC 3339 into the field (a time or an optional one).
template <class Field>
binding parseTimeInto(std::shared_ptr<std::string> storage, Field& field, std::string_view name) {
  // The name is copied because the view may be gone when the step runs. On a parse error the field
  // keeps what it had.
  return [storage, &field, name = std::string(name)]() -> Status {
    auto parsed = time::parseRFC3339(*storage);
    if (!parsed) {
      return Error::plain("--" + name + ": " + quote(*storage) + " is not an RFC 3339 timestamp");
    }
    field = parsed.value();
    return Status::success();
  };
}

}  // namespace

binding onSet(cli::Command& cmd, std::string_view name, binding inner) {
  return [&cmd, name = std::string(name), inner = std::move(inner)]() -> Status {
    // The flag is looked up when the step runs, not when it is built. An unknown name is treated
    // like a flag that was not given: the step succeeds and the field stays as it was.
    const cli::Flag* flag = cmd.flags().lookup(name);
    if (flag == nullptr || !flag->changed()) return Status::success();
    return inner();
  };
}

Status runBindings(const Bindings& bindings) {
  for (const binding& step : bindings.steps()) {
    // Fields set by earlier steps are not undone. With --page registered before --from, `--page 2
    // --from bad` leaves the page at 2 and the steps after --from do not run.
    if (Status s = step(); !s) return s;
  }
  return Status::success();
}

namespace detail {

std::shared_ptr<std::string> textFlag(cli::Command& cmd, std::string_view name,
                                      std::string_view help) {
  // The command gets only the bare pointer. The caller must move the returned owner into a
  // binding, or the storage is freed while the flag still points to it.
  auto storage = std::make_shared<std::string>();
  cmd.flags().addString(std::string(name), storage.get(), "", std::string(help));
  return storage;
}

}  // namespace detail

void optString(Bindings& b, std::optional<std::string>& field, std::string_view name,
               std::string_view help) {
  auto storage = detail::textFlag(b.command(), name, help);
  b.add(onSet(b.command(), name, copyInto(storage, field)));
}

void optInt32(Bindings& b, std::optional<int32_t>& field, std::string_view name,
              std::string_view help) {
  auto storage = std::make_shared<int32_t>();
  // The 0 is only the parser's default; without the flag on the line it does not reach the field.
  b.command().flags().addInt32(std::string(name), storage.get(), 0, std::string(help));
  b.add(onSet(b.command(), name, copyInto(storage, field)));
}

void optFloat32(Bindings& b, std::optional<float>& field, std::string_view name,
                std::string_view help) {
  auto storage = std::make_shared<float>();
  b.command().flags().addFloat32(std::string(name), storage.get(), 0, std::string(help));
  b.add(onSet(b.command(), name, copyInto(storage, field)));
}

void optBool(Bindings& b, std::optional<bool>& field, std::string_view name,
             std::string_view help) {
  auto storage = std::make_shared<bool>();
  std::string n(name);
  b.command().flags().addBool(n, storage.get(), false,
                              std::string(help) + " (--" + n + " or --" + n + "=false)");
  b.add(onSet(b.command(), name, copyInto(storage, field)));
}

void optTime(Bindings& b, std::optional<time::Time>& field, std::string_view name,
             std::string_view help) {
  // Kept as text so that the parser accepts anything and a bad time is reported by the prologue,
  // under the flag's name.
  auto storage = detail::textFlag(b.command(), name, withSuffix(help, kTimeSuffix));
  b.add(onSet(b.command(), name, parseTimeInto(storage, field, name)));
}

void optStringSlice(Bindings& b, std::optional<std::vector<std::string>>& field,
                    std::string_view name, std::string_view help) {
  auto storage = std::make_shared<std::vector<std::string>>();
  b.command().flags().addStringArray(std::string(name), storage.get(), {},
                                     withSuffix(help, " (repeat the flag for several values)"));
  b.add(onSet(b.command(), name, copyInto(storage, field)));
}

void optJSONMap(Bindings& b, std::optional<json::Value>& field, std::string_view name,
                std::string_view help) {
  auto storage = detail::textFlag(b.command(), name, withSuffix(help, " (JSON object)"));
  b.add(onSet(b.command(), name, [storage, &field, n = std::string(name)]() -> Status {
    const std::string prefix = "--" + n + ": ";
    auto parsed = json::parse(*storage);
    // An empty text ends here too, as it is no JSON value.
    if (!parsed) return parsed.error().wrapped(prefix);
    json::Value& v = parsed.value();
    // The literal null passes, so the field becomes present and holds a null Value; an absent
    // field means that the flag was not given.
    if (!v.isObject() && !v.isNull()) {
      return Error::plain(prefix + "expected a JSON object, got " +
                          std::string(json::kindWithArticle(v.kind())));
    }
    field = std::move(v);
    return Status::success();
  }));
}

void reqString(Bindings& b, std::string& field, std::string_view name, std::string_view help) {
  // No step is added: the parser writes through this pointer, so the record must not move between
  // registration and parsing.
  b.command().flags().addString(std::string(name), &field, "", std::string(help)).markRequired();
}

void reqInt32(Bindings& b, int32_t& field, std::string_view name, std::string_view help) {
  b.command().flags().addInt32(std::string(name), &field, 0, std::string(help)).markRequired();
}

void reqTime(Bindings& b, time::Time& field, std::string_view name, std::string_view help) {
  // The text needs storage of its own here, since the field holds a time and is written only once
  // the text has been parsed.
  auto storage = std::make_shared<std::string>();
  b.command()
      .flags()
      .addString(std::string(name), storage.get(), "", withSuffix(help, kTimeSuffix))
      .markRequired();
  // Not wrapped in onSet: the parser has already made sure the flag was given.
  b.add(parseTimeInto(storage, field, name));
}

}  // namespace tolvane::shell
