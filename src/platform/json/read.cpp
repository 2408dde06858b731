// Building values and record members from text that validate() accepted.
#include <string>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/scan.h"

namespace tolvane::json {
namespace {

Value scalar(std::string_view t, std::size_t& pos) {
  switch (t[pos]) {
    case '"': {
      std::string s;
      pos = decodeString(t, pos, s);
      return s;
    }
    case 't':
      pos += 4;
      return true;
    case 'f':
      pos += 5;
      return false;
    case 'n':
      pos += 4;
      return nullptr;
    default: {
      const std::size_t end = skipNumber(t, pos);
      const double v = numberValue(t.substr(pos, end - pos));
      pos = end;
      return v;
    }
  }
}

// An array or object being read, whose values so far are held here until it closes.
struct Open {
  bool object;
  Array items;
  std::vector<Member> members;
  std::string name;  // of the member whose value is being read
};

// Reads a member's name and the colon after it; `pos` is at the name.
void readName(std::string_view t, std::size_t& pos, std::string& name) {
  name.clear();
  pos = skipSpace(t, decodeString(t, pos, name));
  pos = skipSpace(t, pos + 1);  // ':'
}

// With a stack of open containers rather than recursion: the nesting the validator lets
// through is deeper than a small thread stack allows.
Value build(std::string_view t, std::size_t& pos) {
  std::vector<Open> open;
  for (;;) {
    // A value starts at pos.
    Value v;
    const char c = t[pos];
    if (c == '{' || c == '[') {
      pos = skipSpace(t, pos + 1);
      if (t[pos] == (c == '{' ? '}' : ']')) {
        ++pos;
        if (c == '{') {
          v = Object();
        } else {
          v = Array();
        }
      } else {
        open.push_back(Open{c == '{', {}, {}, {}});
        if (c == '{') readName(t, pos, open.back().name);
        continue;
      }
    } else {
      v = scalar(t, pos);
    }
    // A value is complete: hand it to its container, closing each container it completes.
    for (;;) {
      if (open.empty()) return v;
      Open& o = open.back();
      if (o.object) {
        o.members.emplace_back(std::move(o.name), std::move(v));
      } else {
        o.items.push_back(std::move(v));
      }
      pos = skipSpace(t, pos);
      if (t[pos] == ',') {
        pos = skipSpace(t, pos + 1);
        if (o.object) readName(t, pos, o.name);
        break;
      }
      ++pos;  // the closing bracket
      if (o.object) {
        v = Object::fromDocumentOrder(std::move(o.members));
      } else {
        v = std::move(o.items);
      }
      open.pop_back();
    }
  }
}

// The kind of the value that starts with `first`, with its article.
std::string_view kindStartingWith(char first) {
  // One byte is enough only because callers pass the first byte of a validated value.
  switch (first) {
    case '{':
      return kindWithArticle(Value::Kind::kObject);
    case '[':
      return kindWithArticle(Value::Kind::kArray);
    case '"':
      return kindWithArticle(Value::Kind::kString);
    case 't':
    case 'f':
      return kindWithArticle(Value::Kind::kBool);
    case 'n':
      return kindWithArticle(Value::Kind::kNull);
    default:
      return kindWithArticle(Value::Kind::kNumber);
  }
}

// Folds a name for case-blind matching: ASCII letters to upper case, and the two
// non-ASCII letters whose case partners are ASCII (long s, Kelvin sign) to those.
std::string fold(std::string_view s) {
  std::string out;
  // Folding never lengthens a name, so this reservation is enough.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= 'a' && c <= 'z') {
      out.push_back(static_cast<char>(c - 'a' + 'A'));
    } else if (s.compare(i, 2, "\xC5\xBF") == 0) {
      // The long s takes two bytes: one is skipped here, the other by the loop's own increment. A
      // sequence cut off at the end of the name does not match and is copied.
      out.push_back('S');
      i += 1;
    } else if (s.compare(i, 3, "\xE2\x84\xAA") == 0) {
      out.push_back('K');
      i += 2;
    } else {
      // Other non-ASCII letters are copied byte by byte, so an accented letter matches only its
      // own case.
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

Result<Value> parse(std::string_view text) {
  // Checking the whole text first means build() needs no error path and no partly built value can
  // escape.
  if (auto st = validate(text); !st) return st.error();
  std::size_t pos = skipSpace(text, 0);
  return build(text, pos);
}

// The returned views point into `text`, which must outlive them. " [1, [2,3]] " gives "1" and
// "[2,3]".
Result<std::vector<std::string_view>> splitArray(std::string_view text) {
  if (auto st = validate(text); !st) return st.error();
  std::size_t pos = skipSpace(text, 0);
  if (text[pos] != '[') {
    return Error::plain("expected a JSON array, found " + std::string(kindStartingWith(text[pos])));
  }
  std::vector<std::string_view> items;
  pos = skipSpace(text, pos + 1);
  if (text[pos] == ']') return items;
  for (;;) {
    // skipValue passes over a nested value whole, so commas inside it do not split the element.
    const std::size_t end = skipValue(text, pos);
    items.push_back(text.substr(pos, end - pos));
    pos = skipSpace(text, end);
    if (text[pos++] == ']') break;
    pos = skipSpace(text, pos);
  }
  return items;
}

// Names are decoded into strings of their own, but the values are views into `text` and are valid
// only as long as it is.
Result<std::vector<RawMember>> readMembers(std::string_view text) {
  if (auto st = validate(text); !st) return st.error();
  std::size_t pos = skipSpace(text, 0);
  if (text[pos] != '{') {
    return Error::plain("expected a JSON object, found " +
                        std::string(kindStartingWith(text[pos])));
  }
  std::vector<RawMember> members;
  pos = skipSpace(text, pos + 1);
  if (text[pos] == '}') return members;
  for (;;) {
    RawMember m;
    pos = skipSpace(text, decodeString(text, pos, m.name));
    pos = skipSpace(text, pos + 1);
    const std::size_t end = skipValue(text, pos);
    m.value = text.substr(pos, end - pos);
    // Unlike build(), this keeps a repeated name as a further entry and leaves the choice to the
    // caller.
    members.push_back(std::move(m));
    pos = skipSpace(text, end);
    if (text[pos++] == '}') break;
    pos = skipSpace(text, pos);
  }
  return members;
}

bool nameMatchesField(std::string_view member, std::string_view field) {
  // An exact match is tried first and avoids building two folded copies. Otherwise "userID"
  // matches "UserId", as both fold to "USERID".
  return member == field || fold(member) == fold(field);
}

}  // namespace tolvane::json
