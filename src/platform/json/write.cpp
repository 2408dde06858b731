/*
 * Turns values into JSON text, compact or indented, by appending to a caller's string. One visitor
 * serves both layouts: walk calls it for each value, before each child and at the end of each
 * opened container, so writing does not recurse. Strings and member names share one quoting
 * routine.
 */
#include <string>

#include "platform/json/byte_search.h"
#include "platform/json/escape.h"
#include "platform/json/json.h"
#include "platform/json/utf8.h"
#include "platform/json/walk.h"

namespace tolvane::json {
namespace {

void appendIndent(int depth, std::string& out) {
  // The break comes before the indentation, so depth 2 gives a newline and four spaces.
  out.push_back('\n');
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Writes a scalar, or opens a non-empty container and returns true; an empty one is
// written whole.
bool writeStart(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::kNull:
      out += "null";
      return false;
    case Value::Kind::kBool:
      out += v.boolean() ? "true" : "false";
      return false;
    case Value::Kind::kNumber:
      appendNumber(v.number(), out);
      return false;
    case Value::Kind::kString:
      appendQuoted(v.string(), out);
      return false;
    case Value::Kind::kArray:
      // Returning false means walk never calls leave for an empty container, so its closing
      // bracket must be written here and stays on the same line even when indented.
      if (v.array().empty()) {
        out += "[]";
        return false;
      }
      out.push_back('[');
      return true;
    case Value::Kind::kObject:
      if (v.object().empty()) {
        out += "{}";
        return false;
      }
      out.push_back('{');
      return true;
  }
  return false;
}

void write(const Value& root, std::string& out, bool indented) {
  struct Writer {
    std::string& out;
    bool indented;
    bool enter(const Value& v) { return writeStart(v, out); }
    void child(const Value& container, std::size_t i, std::size_t depth) {
      // The comma goes before each child but the first, so none trails the last.
      if (i > 0) out.push_back(',');
      if (indented) appendIndent(static_cast<int>(depth), out);
      if (container.isObject()) {
        appendQuoted(container.object().members()[i].first, out);
        out += indented ? ": " : ":";
      }
    }
    void leave(const Value& container, std::size_t depth) {
      // This depth is one less than the children's, which lines the bracket up with the line that
      // opened it. In {"a":[1]} the 1 is indented by four spaces, its closing bracket by two and
      // the final brace by none.
      if (indented) appendIndent(static_cast<int>(depth), out);
      out.push_back(container.isObject() ? '}' : ']');
    }
  } writer{out, indented};
  walk(root, writer);
}

}  // namespace

void appendQuoted(std::string_view s, std::string& out) {
  const auto* t = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = t + s.size();
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t run = i;
    // Plain bytes are copied as a whole run; the run is empty when two bytes needing treatment are
    // adjacent.
    i = static_cast<std::size_t>(bytes::findNotPlain(t + i, end) - t);
    out.append(s.data() + run, i - run);
    if (i == s.size()) break;
    // The return value is the count of input bytes used, which may cover a whole multi-byte
    // sequence.
    i += escape::appendNotPlain(t + i, end, escape::Invalid::kEscapedReplacement, out);
  }
  out.push_back('"');
}

std::string quoteString(std::string_view s) {
  std::string out;
  appendQuoted(s, out);
  return out;
}

void appendCompact(const Value& v, std::string& out) {
  write(v, out, false);
}

void appendIndented(const Value& v, std::string& out) {
  write(v, out, true);
  // Only the indented form ends with a newline.
  out.push_back('\n');
}

std::string writeCompact(const Value& v) {
  std::string out;
  appendCompact(v, out);
  return out;
}

std::string writeIndented(const Value& v) {
  std::string out;
  appendIndented(v, out);
  return out;
}

}  // namespace tolvane::json
