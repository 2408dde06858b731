// Accepted lines:
//   NAME=value            value trimmed; " #" starts a comment
//   export NAME=value     the prefix is dropped
//   NAME='value'          taken literally
//   NAME="value"          \n \r \t \\ \" \$ are escapes; another backslash stays as it is
//   # comment, or blank
// After a closing quote only white space or a comment may follow. A line without "=", with an
// empty or spaced name, or with an unclosed quote makes the whole file invalid.
#include <string>

#include "config/readers.h"

namespace tolvane::config {
namespace {

// '\r' is not blank here, which is why readDotenv strips the one before a line feed itself.
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// No blank is needed before '#' here, unlike in an unquoted value: 'x'#note is accepted.
bool onlyCommentLeft(std::string_view rest) {
  rest = trim(rest);
  return rest.empty() || rest.front() == '#';
}

std::string unquotedValue(std::string_view raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '#' && (i == 0 || isBlank(raw[i - 1]))) {
      raw = raw.substr(0, i);
      break;
    }
  }
  return std::string(trim(raw));
}

Result<std::string> singleQuotedValue(std::string_view raw) {
  // Starts at 1 to pass over the opening quote. There are no escapes in this form, so the next
  // quote ends the value.
  const auto close = raw.find('\'', 1);
  if (close == std::string_view::npos) return Error::plain("unclosed quote");
  if (!onlyCommentLeft(raw.substr(close + 1))) return Error::plain("text after closing quote");
  return std::string(raw.substr(1, close - 1));
}

Result<std::string> doubleQuotedValue(std::string_view raw) {
  std::string value;
  for (size_t i = 1; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      if (!onlyCommentLeft(raw.substr(i + 1))) return Error::plain("text after closing quote");
      return value;
    }
    // A backslash at the very end has nothing to escape; it is kept, the loop ends and the quote
    // is reported as unclosed.
    if (c != '\\' || i + 1 == raw.size()) {
      value += c;
      continue;
    }
    // Advancing i consumes the escaped character, so the quote in \" is not taken for the closing
    // one.
    const char next = raw[++i];
    switch (next) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case '\\':
      case '"':
      case '$':
        value += next;
        break;
      default:
        value += '\\';
        value += next;
    }
  }
  return Error::plain("unclosed quote");
}

Result<std::string> lineValue(std::string_view raw) {
  // Trimming comes first so that a quote after blanks, as in NAME= "x", is still recognised.
  raw = trim(raw);
  if (!raw.empty() && raw.front() == '\'') return singleQuotedValue(raw);
  if (!raw.empty() && raw.front() == '"') return doubleQuotedValue(raw);
  return unquotedValue(raw);
}

}  // namespace

// The first bad line discards the entries gathered so far. Repeated names are all kept, in file
// order.
Result<Entries> readDotenv(std::string_view text) {
  Entries entries;
  size_t lineNo = 0;
  while (!text.empty()) {
    // Blank and comment lines are counted too, so the number in an error matches the line in the
    // file.
    ++lineNo;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    // The size test guards line[6]. "exporter=1" has 'e' there and keeps its name, and a lone
    // "export" falls through to the error for a missing "=".
    if (line.starts_with("export") && line.size() > 6 && isBlank(line[6])) {
      line = trim(line.substr(6));
    }
    // Errors give the line's number but not its text, which may hold the API key.
    const auto where = "line " + std::to_string(lineNo) + ": ";
    // The first "=" separates name and value, so "V=a=b" gives "a=b".
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return Error::plain(where + "no \"=\"");
    const auto name = trim(line.substr(0, eq));
    if (name.empty()) return Error::plain(where + "empty name");
    for (char c : name) {
      if (isBlank(c)) return Error::plain(where + "white space in the name");
    }
    auto value = lineValue(line.substr(eq + 1));
    if (!value.ok()) return Error::plain(where + value.error().msg);
    entries.emplace_back(std::string(name), std::move(value).value());
  }
  return entries;
}

}  // namespace tolvane::config
