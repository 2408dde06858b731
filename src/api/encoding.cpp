/*
 * Turns operation arguments into the escaped text of an HTTP request. Query keeps finished
 * key=value fragments and joins them only when asked for its text, while JsonBody appends to one
 * string as members arrive and holds an encoding error back until finish. Both request builders go
 * through build, which resolves the styled path against the server, so a server that does not
 * parse fails the same way with or without a body.
 */
#include "api/encoding.h"

#include <utility>

#include "platform/url/url.h"

namespace tolvane::api {

std::string pathParam(std::string_view value) {
  // Escaping leaves dots alone, so the two values that are dot segments as a whole are written by
  // hand; "..." and "v1.2" go the normal way.
  if (value == "." || value == "..") return value.size() == 1 ? "%2E" : "%2E%2E";
  return url::escapePathSegment(value);
}

void Query::addText(std::string_view key, std::string_view value) {
  fragments_.push_back(url::escapeQueryComponent(key) + "=" + url::escapeQueryComponent(value));
}

void Query::add(std::string_view key, const std::optional<std::string>& value) {
  if (value) addText(key, *value);
}

void Query::add(std::string_view key, const std::optional<std::int32_t>& value) {
  if (value) addText(key, std::to_string(*value));
}

void Query::add(std::string_view key, const std::optional<bool>& value) {
  if (value) addText(key, *value ? "true" : "false");
}

void Query::add(std::string_view key, const std::optional<time::Time>& value) {
  if (value) addText(key, time::formatRFC3339(*value));
}

void Query::addJoined(std::string_view key, const std::optional<std::vector<std::string>>& value) {
  // Only an absent list is left out. A present but empty one still writes its key, so "include"
  // with no elements gives "include=".
  if (!value) return;
  std::string fragment = url::escapeQueryComponent(key) + "=";
  for (std::size_t i = 0; i < value->size(); ++i) {
    if (i > 0) fragment += ',';
    fragment += url::escapeQueryComponent((*value)[i]);
  }
  fragments_.push_back(std::move(fragment));
}

std::string Query::str() const {
  std::string out;
  for (const auto& fragment : fragments_) {
    // Every fragment holds at least its '=', so `out` is empty only before the first one.
    if (!out.empty()) out += '&';
    out += fragment;
  }
  return out;
}

void JsonBody::key(std::string_view name) {
  // The text starts as "{", so a size above 1 means a member is already there and a comma is due.
  if (out_.size() > 1) out_ += ',';
  json::appendQuoted(name, out_);
  out_ += ':';
}

void JsonBody::add(std::string_view name, const std::string& value) {
  key(name);
  json::appendQuoted(value, out_);
}

void JsonBody::add(std::string_view name, std::int32_t value) {
  key(name);
  out_ += std::to_string(value);
}

void JsonBody::add(std::string_view name, bool value) {
  key(name);
  out_ += value ? "true" : "false";
}

void JsonBody::add(std::string_view name, float value) {
  // The number is formatted before the key is written, so a failure leaves no key without a value
  // behind. Later members may still be added, but the first error is kept and finish returns it
  // instead of the text.
  auto text = json::formatFloat32(value);
  if (!text.ok()) {
    if (!error_) error_ = text.error();
    return;
  }
  key(name);
  out_ += text.value();
}

void JsonBody::add(std::string_view name, const time::Time& value) {
  key(name);
  json::appendQuoted(time::formatRFC3339(value), out_);
}

void JsonBody::add(std::string_view name, const std::vector<std::string>& value) {
  key(name);
  out_ += '[';
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (i > 0) out_ += ',';
    json::appendQuoted(value[i], out_);
  }
  out_ += ']';
}

void JsonBody::add(std::string_view name, const json::Value& value) {
  key(name);
  json::appendCompact(value, out_);
}

// Callable only on an rvalue, because it closes the object and moves the text out; the body is
// spent afterwards.
Result<std::string> JsonBody::finish() && {
  if (error_) return *error_;
  out_ += '}';
  return std::move(out_);
}

namespace {

Result<http::Request> build(std::string_view method, const std::string& server,
                            const std::string& path, const std::optional<std::string>& query) {
  auto base = url::parse(server);
  if (!base.ok()) return base.error();
  // "./rest/v1/..." keeps the base's path in front, which always ends in '/'. The path is
  // escaped already, so it goes into the reference as it is.
  url::Url ref;
  ref.path = path.starts_with('/') ? "." + path : path;
  url::Url target = url::resolveReference(base.value(), ref);
  // Resolving may bring parts of the server's URL along, so query and fragment are set outright.
  // With forceQuery off, an empty query leaves no bare '?' at the end.
  target.rawQuery = query.value_or("");
  target.forceQuery = false;
  target.fragment.reset();
  http::Request request;
  request.method = std::string(method);
  request.url = target.toString();
  return request;
}

}  // namespace

Result<http::Request> newRequest(std::string_view method, const std::string& server,
                                 const std::string& path, const std::optional<std::string>& query) {
  return build(method, server, path, query);
}

Result<http::Request> newRequestWithBody(std::string_view method, const std::string& server,
                                         const std::string& path, const std::string& contentType,
                                         std::string body) {
  // Requests with a body are built without a query.
  auto request = build(method, server, path, std::nullopt);
  if (!request.ok()) return request;
  request.value().headers.set("Content-Type", contentType);
  request.value().body = std::move(body);
  return request;
}

}  // namespace tolvane::api
