/*
 * Turns a Value into JSON text, compact or indented by two spaces a level, always appending to a
 * string the caller owns. Both public forms go through one recursive write, which differs only in
 * the whitespace it adds. Strings and member names share appendQuoted, so they are escaped alike.
 */
#include <string>

#include "platform/json/escape.h"
#include "platform/json/json.h"
#include "platform/json/utf8.h"

namespace tolvane::json {
namespace {

void appendIndent(int depth, std::string& out) {
  out.push_back('\n');
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Recurses once per nesting level, so stack use grows with the depth of the value. depth is the
// level of the line on which v starts.
void write(const Value& v, std::string& out, bool indented, int depth) {
  switch (v.kind()) {
    case Value::Kind::kNull:
      out += "null";
      return;
    case Value::Kind::kBool:
      out += v.boolean() ? "true" : "false";
      return;
    case Value::Kind::kNumber:
      appendNumber(v.number(), out);
      return;
    case Value::Kind::kString:
      appendQuoted(v.string(), out);
      return;
    case Value::Kind::kArray: {
      const Array& a = v.array();
      // An empty container stays on one line even in the indented form.
      if (a.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i > 0) out.push_back(',');
        if (indented) appendIndent(depth + 1, out);
        write(a[i], out, indented, depth + 1);
      }
      // The closing bracket lines up with the line that opened the array, one level less than its
      // elements.
      if (indented) appendIndent(depth, out);
      out.push_back(']');
      return;
    }
    case Value::Kind::kObject: {
      const Object& o = v.object();
      if (o.empty()) {
        out += "{}";
        return;
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [name, member] : o) {
        if (!first) out.push_back(',');
        first = false;
        if (indented) appendIndent(depth + 1, out);
        appendQuoted(name, out);
        out += indented ? ": " : ":";
        write(member, out, indented, depth + 1);
      }
      if (indented) appendIndent(depth, out);
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

void appendQuoted(std::string_view s, std::string& out) {
  const auto* t = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = t + s.size();
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t run = i;
    while (i < s.size() && escape::kPlain[t[i]]) ++i;
    out.append(s.data() + run, i - run);
    if (i == s.size()) break;
    // The return value is the number of input bytes dealt with, which may cover a whole UTF-8
    // sequence. Passing end keeps a sequence cut off at the end of the text from being read past
    // it.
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
  write(v, out, false, 0);
}

void appendIndented(const Value& v, std::string& out) {
  write(v, out, true, 0);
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
