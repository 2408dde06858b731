// How operation arguments become bytes on the wire: path segments, the query in record order,
// and compact JSON bodies. The generated request builders call these and nothing else.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/http/http.h"
#include "platform/json/json.h"
#include "platform/time/rfc3339.h"

namespace tolvane::api {

// A generated enumerated text kind: a text of its own type, sent exactly as typed.
template <class T>
concept EnumText = requires(const T& t) {
  { t.value } -> std::convertible_to<const std::string&>;
};

// A path parameter styled as one path segment. "." and ".." have their dots written as %2E,
// so that no value is ever taken for a dot segment and shortens the path.
std::string pathParam(std::string_view value);

// A query in form style, one key=value fragment per present member, in the order added.
// Absent members add nothing; keys and values are escaped as query components.
class Query {
 public:
  void add(std::string_view key, const std::optional<std::string>& value);
  void add(std::string_view key, const std::optional<std::int32_t>& value);
  void add(std::string_view key, const std::optional<bool>& value);
  void add(std::string_view key, const std::optional<time::Time>& value);
  template <EnumText E>
  void add(std::string_view key, const std::optional<E>& value) {
    if (value) addText(key, value->value);
  }
  // Not exploded: one key, the elements escaped one by one and joined by a plain ','.
  void addJoined(std::string_view key, const std::optional<std::vector<std::string>>& value);

  // The fragments joined by '&'; empty when no member was present.
  std::string str() const;

 private:
  void addText(std::string_view key, std::string_view value);
  std::vector<std::string> fragments_;
};

// A compact JSON object, members in the order added. Required members are plain values and
// always written; an optional member is written only when present, whatever its value.
class JsonBody {
 public:
  void add(std::string_view key, const std::string& value);
  void add(std::string_view key, std::int32_t value);
  void add(std::string_view key, bool value);
  // Fails the body when the value is not a number or infinite.
  void add(std::string_view key, float value);
  void add(std::string_view key, const time::Time& value);
  void add(std::string_view key, const std::vector<std::string>& value);
  void add(std::string_view key, const json::Value& value);
  template <EnumText E>
  void add(std::string_view key, const E& value) {
    add(key, value.value);
  }
  template <class T>
  void add(std::string_view key, const std::optional<T>& value) {
    if (value) add(key, *value);
  }

  // The object's text, or the first encoding error.
  Result<std::string> finish() &&;

 private:
  void key(std::string_view name);
  std::string out_ = "{";
  std::optional<Error> error_;
};

// A request for `method` at `path` (already styled, starting with '/') under `server`,
// resolved as a relative reference so the server's own path stays in front. `query`, when
// given and not empty, becomes the raw query. The server's own query never reaches it.
Result<http::Request> newRequest(std::string_view method, const std::string& server,
                                 const std::string& path,
                                 const std::optional<std::string>& query = std::nullopt);

// As newRequest, carrying `body` with `contentType` as the only "Content-Type".
Result<http::Request> newRequestWithBody(std::string_view method, const std::string& server,
                                         const std::string& path, const std::string& contentType,
                                         std::string body);

}  // namespace tolvane::api
