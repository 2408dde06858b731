// The one place that decides whether text is JSON and says what is wrong with it; the
// value reader and the streaming renderers run on text that passed here.
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "platform/base/text.h"
#include "platform/json/byte_search.h"
#include "platform/json/json.h"
#include "platform/json/number_literal.h"
#include "platform/json/scan.h"

namespace tolvane::json {
namespace {

bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool isHex(unsigned char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The letter after a backslash of an escape that is just the two of them.
bool isShortEscape(unsigned char c) {
  switch (c) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return true;
    default:
      return false;
  }
}

std::string describeChar(unsigned char c) {
  static const char* hex = "0123456789abcdef";
  switch (c) {
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    case '\t':
      return "'\\t'";
    case '\'':
      return "'\\''";
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  return std::string("'\\x") + hex[c >> 4] + hex[c & 0xF] + "'";
}

class Validator {
 public:
  explicit Validator(std::string_view text)
      : t_(reinterpret_cast<const unsigned char*>(text.data())), n_(text.size()), text_(text) {}

  Status run() {
    std::size_t i = space(0);
    // Open containers, 1 for an object and 0 for an array, as plain bytes: a bit-packed
    // vector<bool> costs more per value than it saves.
    std::array<unsigned char, kMaxDepth> stack;
    std::size_t depth = 0;
    for (;;) {
      // A value starts at i.
      if (i >= n_) return endOfInput();
      const unsigned char c = t_[i];
      if (c == '{' || c == '[') {
        if (depth >= static_cast<std::size_t>(kMaxDepth)) {
          return fail(i, "exceeded max depth of " + std::to_string(kMaxDepth));
        }
        stack[depth++] = c == '{';
        i = space(i + 1);
        if (i >= n_) return endOfInput();
        if (t_[i] == (c == '{' ? '}' : ']')) {
          --depth;
          ++i;
        } else if (c == '{') {
          i = memberStart(i, "looking for beginning of object key string");
          if (i == kFailed) return takeError();
          continue;
        } else {
          continue;
        }
      } else if (c == '"') {
        i = string(i);
      } else if (c == '-' || isDigit(c)) {
        i = number(i);
      } else if (c == 't') {
        i = literal(i, "true");
      } else if (c == 'f') {
        i = literal(i, "false");
      } else if (c == 'n') {
        i = literal(i, "null");
      } else {
        return invalid(i, "looking for beginning of value");
      }
      if (i == kFailed) return takeError();
      // After a complete value: close containers or move to the next element.
      for (;;) {
        i = space(i);
        if (depth == 0) {
          if (i < n_) return invalid(i, "after top-level value");
          return Status::success();
        }
        if (i >= n_) return endOfInput();
        const bool inObject = stack[depth - 1] != 0;
        const unsigned char d = t_[i];
        if (d == ',') {
          i = space(i + 1);
          if (inObject) {
            i = memberStart(i, "looking for beginning of object key string");
            if (i == kFailed) return takeError();
          }
          break;
        }
        if (d == (inObject ? '}' : ']')) {
          --depth;
          ++i;
          continue;
        }
        return invalid(i, inObject ? "after object key:value pair" : "after array element");
      }
    }
  }

 private:
  std::size_t space(std::size_t i) const { return skipSpace(text_, i); }

  // The helpers below return where their part ends, or kFailed with the error kept in
  // error_: a plain position rather than a Result keeps the per-token path cheap.
  static constexpr std::size_t kFailed = std::string_view::npos;

  std::size_t failWith(Error e) {
    error_ = std::move(e);
    return kFailed;
  }
  Error takeError() { return std::move(*error_); }

  // A member name and its colon starting at i; returns where the value starts.
  std::size_t memberStart(std::size_t i, const char* context) {
    if (i >= n_) return failWith(endOfInput());
    if (t_[i] != '"') return failWith(invalid(i, context));
    i = string(i);
    if (i == kFailed) return kFailed;
    i = space(i);
    if (i >= n_) return failWith(endOfInput());
    if (t_[i] != ':') return failWith(invalid(i, "after object key"));
    return space(i + 1);
  }

  std::size_t string(std::size_t i) {
    ++i;
    for (;;) {
      i = static_cast<std::size_t>(bytes::findStringStop(t_ + i, t_ + n_) - t_);
      if (i >= n_) return failWith(endOfInput());
      const unsigned char c = t_[i];
      if (c == '"') return i + 1;
      if (c < 0x20) return failWith(invalid(i, "in string literal"));
      // An escape.
      if (i + 1 >= n_) return failWith(endOfInput());
      const unsigned char e = t_[i + 1];
      if (isShortEscape(e)) {
        i += 2;
        continue;
      }
      if (e != 'u') return failWith(invalid(i + 1, "in string escape code"));
      for (std::size_t k = 2; k < 6; ++k) {
        if (i + k >= n_) return failWith(endOfInput());
        if (!isHex(t_[i + k]))
          return failWith(invalid(i + k, "in \\u hexadecimal character escape"));
      }
      i += 6;
    }
  }

  std::size_t number(std::size_t start) {
    std::size_t i = start;
    if (t_[i] == '-') {
      ++i;
      if (i >= n_) return failWith(endOfInput());
      if (!isDigit(t_[i])) return failWith(invalid(i, "in numeric literal"));
    }
    if (t_[i] == '0') {
      ++i;
    } else {
      while (i < n_ && isDigit(t_[i])) ++i;
    }
    bool exponent = false;
    if (i < n_ && t_[i] == '.') {
      ++i;
      if (i >= n_) return failWith(endOfInput());
      if (!isDigit(t_[i])) return failWith(invalid(i, "after decimal point in numeric literal"));
      while (i < n_ && isDigit(t_[i])) ++i;
    }
    if (i < n_ && (t_[i] == 'e' || t_[i] == 'E')) {
      exponent = true;
      ++i;
      if (i < n_ && (t_[i] == '+' || t_[i] == '-')) ++i;
      if (i >= n_) return failWith(endOfInput());
      if (!isDigit(t_[i])) return failWith(invalid(i, "in exponent of numeric literal"));
      while (i < n_ && isDigit(t_[i])) ++i;
    }
    // Only a literal with an exponent or very many digits can exceed the double range.
    if (exponent || i - start > 300) {
      const std::string_view lit = text_.substr(start, i - start);
      if (literalOverflows(lit)) {
        std::string shown(lit.substr(0, 40));
        if (lit.size() > 40) shown += "...";
        return failWith(fail(start, "number " + shown + " is out of range of a 64-bit float"));
      }
    }
    return i;
  }

  std::size_t literal(std::size_t i, std::string_view word) {
    for (std::size_t k = 1; k < word.size(); ++k) {
      if (i + k >= n_) return failWith(endOfInput());
      if (t_[i + k] != static_cast<unsigned char>(word[k])) {
        return failWith(
            invalid(i + k, "in literal " + std::string(word) + " (expecting '" + word[k] + "')"));
      }
    }
    return i + word.size();
  }

  Error invalid(std::size_t i, const std::string& context) const {
    return fail(i, "invalid character " + describeChar(t_[i]) + " " + context);
  }
  Error endOfInput() const { return fail(n_, "unexpected end of JSON input"); }

  Error fail(std::size_t pos, const std::string& what) const {
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t k = 0; k < pos; ++k) {
      if (t_[k] == '\n') {
        ++line;
        lineStart = k + 1;
      }
    }
    return Error::plain(what + " at line " + std::to_string(line) + ", column " +
                        std::to_string(pos - lineStart + 1));
  }

  const unsigned char* t_;
  std::size_t n_;
  std::string_view text_;
  std::optional<Error> error_;
};

// The member names of the last object seen at each of the shallow depths, by place, as
// whole literals with their quotes; names at depths and places past those kept are
// checked in full every time.
class SeenNames {
 public:
  struct Name {
    const unsigned char* quote = nullptr;  // the opening quote in the text
    std::size_t length = 0;                // 0 when nothing is known for the place
  };

  // An object opens at `depth`: its first member comes next.
  void open(std::size_t depth) {
    if (depth < kDepths) placeAt_[depth] = 0;
  }
  // The entry of the next member of the object open at `depth`, or nullptr if not kept.
  Name* next(std::size_t depth) {
    if (depth >= kDepths) return nullptr;
    const std::size_t place = placeAt_[depth]++;
    return place < kPlaces ? &names_[depth][place] : nullptr;
  }

 private:
  static constexpr std::size_t kDepths = 8;
  static constexpr std::size_t kPlaces = 32;
  std::array<std::array<Name, kPlaces>, kDepths> names_{};
  std::array<std::size_t, kDepths> placeAt_{};
};

// The verdict alone, in one loop without positions kept for messages: most answers are
// JSON, and the Validator above, which says where and what is wrong, runs only when this
// one says no. It must never accept what the Validator rejects.
class QuickCheck {
 public:
  explicit QuickCheck(std::string_view text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

  bool valid() {
    std::array<unsigned char, kMaxDepth> stack;  // 1 for an object, 0 for an array
    std::size_t depth = 0;
  value:
    space();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
      case '[': {
        if (depth >= stack.size()) return false;
        const bool object = *p_ == '{';
        stack[depth++] = object;
        ++p_;
        space();
        if (p_ != end_ && *p_ == (object ? '}' : ']')) {
          ++p_;
          --depth;
          goto after;
        }
        if (object) {
          names_.open(depth - 1);
          goto member;
        }
        goto value;
      }
      case '"':
        if (!string()) return false;
        goto after;
      case 't':
        if (!word("true")) return false;
        goto after;
      case 'f':
        if (!word("false")) return false;
        goto after;
      case 'n':
        if (!word("null")) return false;
        goto after;
      default:
        if (!number()) return false;
        goto after;
    }
  member:
    if (p_ == end_ || *p_ != '"' || !name(depth - 1)) return false;
    space();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    goto value;
  after:
    space();
    if (depth == 0) return p_ == end_;
    if (p_ == end_) return false;
    if (*p_ == ',') {
      ++p_;
      space();
      if (stack[depth - 1] != 0) goto member;
      goto value;
    }
    if (*p_ != (stack[depth - 1] != 0 ? '}' : ']')) return false;
    ++p_;
    --depth;
    goto after;
  }

 private:
  void space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // From the opening quote to just past the closing one.
  bool string() {
    // The body is read once, from memory: ask for the bytes well ahead.
    __builtin_prefetch(p_ + kPrefetchAhead);
    ++p_;
    for (;;) {
      p_ = bytes::findStringStop(p_, end_);
      if (p_ == end_ || *p_ < 0x20) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (end_ - p_ < 2) return false;
      if (isShortEscape(p_[1])) {
        p_ += 2;
        continue;
      }
      if (p_[1] != 'u' || end_ - p_ < 6) return false;
      for (int k = 2; k < 6; ++k) {
        if (!isHex(p_[k])) return false;
      }
      p_ += 6;
    }
  }

  // A member name, passed over at one comparison when it is, byte for byte, the literal
  // the previous object at this depth had at the same place: the records of a listing
  // repeat their names, and equal bytes make an equally valid literal.
  bool name(std::size_t depth) {
    const unsigned char* const quote = p_;
    SeenNames::Name* seen = names_.next(depth);
    if (seen == nullptr) return string();
    if (seen->length != 0 && static_cast<std::size_t>(end_ - p_) >= seen->length &&
        sameBytes(reinterpret_cast<const char*>(p_), reinterpret_cast<const char*>(seen->quote),
                  seen->length)) {
      p_ += seen->length;
      return true;
    }
    if (!string()) return false;
    *seen = {quote, static_cast<std::size_t>(p_ - quote)};
    return true;
  }

  template <std::size_t N>
  bool word(const char (&text)[N]) {
    if (static_cast<std::size_t>(end_ - p_) < N - 1 || std::memcmp(p_, text, N - 1) != 0)
      return false;
    p_ += N - 1;
    return true;
  }

  bool digits() {
    const unsigned char* start = p_;
    while (p_ != end_ && isDigit(*p_)) ++p_;
    return p_ != start;
  }

  bool number() {
    const unsigned char* start = p_;
    if (*p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    bool exponent = false;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      exponent = true;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    const auto length = static_cast<std::size_t>(p_ - start);
    if (exponent || length > 300) {
      return !literalOverflows(std::string_view(reinterpret_cast<const char*>(start), length));
    }
    return true;
  }

  const unsigned char* p_;
  const unsigned char* end_;
  SeenNames names_;
};

}  // namespace

Status validate(std::string_view text) {
  if (QuickCheck(text).valid()) return Status::success();
  return Validator(text).run();
}

}  // namespace tolvane::json
