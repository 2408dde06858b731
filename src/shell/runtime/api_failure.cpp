#include <optional>
#include <string>

#include "platform/base/quote.h"
#include "platform/json/json.h"
#include "shell/runtime/render.h"

namespace tolvane::shell {
namespace {

int exitStatusFor(int httpStatus) {
  switch (httpStatus) {
    case 400:
    case 422:
      return 2;
    case 401:
    case 403:
      return 3;
    case 404:
      return 4;
    default:
      return 1;
  }
}

const char* hintFor(const std::string& reason) {
  if (reason == "filter_unknown" || reason == "filter_unavailable" ||
      reason == "filter_value_unknown") {
    return "Run this command with --help to see the filters it accepts.";
  }
  if (reason == "sort_field_unknown") {
    return "Run this command with --help to see the fields --sort accepts.";
  }
  if (reason == "search_field_unknown") {
    return "Run this command with --help to see the fields that can be searched.";
  }
  return nullptr;
}

// The API's error record (error_code, message, reason), read the way any record is read:
// member names match field names regardless of case, later members overwrite earlier
// ones, null leaves a text field as it was and clears an optional one, and a value of
// the wrong kind makes the whole read fail.
struct ApiErrorBody {
  int32_t errorCode = 0;
  std::string message;
  std::optional<std::string> reason;
};

std::optional<ApiErrorBody> readApiError(std::string_view body) {
  auto members = json::readMembers(body);
  if (!members.ok()) return std::nullopt;
  ApiErrorBody out;
  for (const auto& m : *members) {
    const bool isNull = m.value == "null";
    if (json::nameMatchesField(m.name, "error_code")) {
      if (isNull) continue;
      auto code = json::readInt32(m.value);
      if (!code) return std::nullopt;
      out.errorCode = *code;
    } else if (json::nameMatchesField(m.name, "message")) {
      if (isNull) continue;
      auto v = json::parse(m.value);
      if (!v.ok() || !v->isString()) return std::nullopt;
      out.message = v->string();
    } else if (json::nameMatchesField(m.name, "reason")) {
      if (isNull) {
        out.reason.reset();
        continue;
      }
      auto v = json::parse(m.value);
      if (!v.ok() || !v->isString()) return std::nullopt;
      out.reason = v->string();
    }
  }
  return out;
}

}  // namespace

Error apiFailure(int status, std::string_view body) {
  const std::string prefix = "API error " + std::to_string(status) + ": ";
  const auto parsed = readApiError(body);
  // The server's words go to the terminal: no escape sequence of theirs may come along.
  if (!parsed || parsed->message.empty()) {
    return exitError(exitStatusFor(status), prefix + visible(body));
  }
  std::string text = prefix + visible(parsed->message);
  if (parsed->reason) {
    if (const char* hint = hintFor(*parsed->reason)) text += std::string("\n") + hint;
  }
  return exitError(exitStatusFor(status), text);
}

}  // namespace tolvane::shell
