// One set of JSON reading and writing rules for every JSON the program reads or writes:
// numbers are 64-bit floats, object members come out in ascending byte order of their
// names, <, > and & are escaped, numbers take their shortest form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::json {

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;

// A string-keyed map whose members stay sorted by name in ascending byte order, so that
// writing needs no sort. A name is held once: setting it again replaces the value.
class Object {
 public:
  Object() = default;
  Object(std::initializer_list<Member> members);

  // Inserts or replaces the member `name`.
  void set(std::string name, Value value);
  const Value* find(std::string_view name) const;
  Value* find(std::string_view name);

  // Defined below Value: a member's type must be complete before it is touched.
  const std::vector<Member>& members() const;
  std::vector<Member>::const_iterator begin() const;
  std::vector<Member>::const_iterator end() const;
  std::size_t size() const;
  bool empty() const;

  bool operator==(const Object& other) const;

  // Builds from members in document order; a repeated name keeps the last value.
  static Object fromDocumentOrder(std::vector<Member> members);

 private:
  friend class Value;
  std::vector<Member> members_;
};

class Value {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Value() = default;
  Value(std::nullptr_t) {}                           // NOLINT(google-explicit-constructor)
  Value(bool b) : v_(b) {}                           // NOLINT(google-explicit-constructor)
  Value(double n) : v_(n) {}                         // NOLINT(google-explicit-constructor)
  Value(int n) : v_(static_cast<double>(n)) {}       // NOLINT(google-explicit-constructor)
  Value(std::string s) : v_(std::move(s)) {}         // NOLINT(google-explicit-constructor)
  Value(std::string_view s) : v_(std::string(s)) {}  // NOLINT(google-explicit-constructor)
  Value(const char* s) : v_(std::string(s)) {}       // NOLINT(google-explicit-constructor)
  Value(Array a) : v_(std::move(a)) {}               // NOLINT(google-explicit-constructor)
  Value(Object o) : v_(std::move(o)) {}              // NOLINT(google-explicit-constructor)

  // Copying, comparing and destroying walk the tree with a stack of their own rather than
  // by recursion, so that a value nested as deep as the reader allows needs no deep stack.
  Value(const Value& other);
  Value(Value&& other) noexcept = default;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept = default;
  ~Value();

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNull() const { return kind() == Kind::kNull; }
  bool isBool() const { return kind() == Kind::kBool; }
  bool isNumber() const { return kind() == Kind::kNumber; }
  bool isString() const { return kind() == Kind::kString; }
  bool isArray() const { return kind() == Kind::kArray; }
  bool isObject() const { return kind() == Kind::kObject; }

  // Accessors for the held kind; calling one for another kind is a programming error.
  bool boolean() const { return std::get<bool>(v_); }
  double number() const { return std::get<double>(v_); }
  const std::string& string() const { return std::get<std::string>(v_); }
  const Array& array() const { return std::get<Array>(v_); }
  Array& array() { return std::get<Array>(v_); }
  const Object& object() const { return std::get<Object>(v_); }
  Object& object() { return std::get<Object>(v_); }

  bool operator==(const Value& other) const;

 private:
  // Moves the values this one holds to `into`, leaving its array or object empty.
  void moveChildrenTo(std::vector<Value>& into);

  std::variant<std::monostate, bool, double, std::string, Array, Object> v_;
};

inline const std::vector<Member>& Object::members() const {
  return members_;
}
inline std::vector<Member>::const_iterator Object::begin() const {
  return members_.begin();
}
inline std::vector<Member>::const_iterator Object::end() const {
  return members_.end();
}
inline std::size_t Object::size() const {
  return members_.size();
}
inline bool Object::empty() const {
  return members_.empty();
}

// The kind as messages name it: "null", "boolean", "number", "string", "array", "object".
std::string_view kindName(Value::Kind kind);
// The same with its article, as in "found an object"; null has none.
std::string_view kindWithArticle(Value::Kind kind);

// Deepest nesting of arrays and objects the reader accepts, as common JSON readers do;
// deeper input is not JSON to this program. Every walk over nested values keeps its own
// stack on the heap, so this bounds memory, not the thread's stack.
inline constexpr int kMaxDepth = 10000;

// Reads exactly one JSON value (surrounding white space allowed). Errors name what was
// wrong and where: "invalid character 'x' looking for beginning of value at line 1,
// column 3".
Result<Value> parse(std::string_view text);

// Compact form: no white space at all.
std::string writeCompact(const Value& v);
void appendCompact(const Value& v, std::string& out);
// Two-space indented form ending in one line break.
std::string writeIndented(const Value& v);
void appendIndented(const Value& v, std::string& out);

// Shortest text that reads back as the same double: plain decimal when the magnitude is
// 0 or in [1e-6, 1e21), else exponent form (1e+21, 1e-7). A value that is not finite
// (which the reader never produces) is written as null.
std::string formatNumber(double n);
void appendNumber(double n, std::string& out);
// The same rule for a 32-bit float, with its own shortest digits; NaN and infinities
// cannot be written.
Result<std::string> formatFloat32(float n);

// A JSON string literal: quotes included, <, > and & and U+2028/U+2029 escaped, other
// characters as themselves; each invalid UTF-8 sequence becomes \ufffd.
std::string quoteString(std::string_view s);
void appendQuoted(std::string_view s, std::string& out);

// The raw texts of a JSON array's elements, in order, without surrounding white space.
// Fails with the reader's description when the text is not valid JSON or not an array.
Result<std::vector<std::string_view>> splitArray(std::string_view text);

// Reading into a record: an object's members in document order, repeated names kept,
// each value as its raw JSON text. Fails when the text is not a JSON object.
struct RawMember {
  std::string name;  // decoded
  std::string_view value;
};
Result<std::vector<RawMember>> readMembers(std::string_view text);

// Whether a member name fills a field of that name: letters match regardless of case.
bool nameMatchesField(std::string_view member, std::string_view field);

// A raw number literal that fits a 32-bit integer field (no fraction, no exponent).
std::optional<int32_t> readInt32(std::string_view raw);

}  // namespace tolvane::json
