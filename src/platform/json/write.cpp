#include <string>
#include <vector>

#include "platform/json/byte_search.h"
#include "platform/json/escape.h"
#include "platform/json/json.h"
#include "platform/json/utf8.h"

namespace tolvane::json {
namespace {

void appendIndent(int depth, std::string& out) {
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

// With a stack of open containers rather than recursion, so that nesting as deep as the
// reader accepts needs no deep thread stack.
void write(const Value& root, std::string& out, bool indented) {
  struct Open {
    const Value* v;
    std::size_t next;  // the element or member written next
  };
  std::vector<Open> open;
  const Value* v = &root;
  for (;;) {
    if (writeStart(*v, out)) open.push_back({v, 0});
    v = nullptr;
    while (v == nullptr && !open.empty()) {
      Open& o = open.back();
      const int depth = static_cast<int>(open.size());
      const bool object = o.v->isObject();
      const std::size_t size = object ? o.v->object().size() : o.v->array().size();
      if (o.next == size) {
        if (indented) appendIndent(depth - 1, out);
        out.push_back(object ? '}' : ']');
        open.pop_back();
        continue;
      }
      if (o.next > 0) out.push_back(',');
      if (indented) appendIndent(depth, out);
      if (object) {
        const Member& m = o.v->object().members()[o.next];
        appendQuoted(m.first, out);
        out += indented ? ": " : ":";
        v = &m.second;
      } else {
        v = &o.v->array()[o.next];
      }
      ++o.next;
    }
    if (v == nullptr) return;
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
    i = static_cast<std::size_t>(bytes::findNotPlain(t + i, end) - t);
    out.append(s.data() + run, i - run);
    if (i == s.size()) break;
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
