/*
 * Turns the lines of a response head, fed one at a time, into a status, a reason and a list of
 * fields. feed() strips the line ending and then goes by two flags: a status line is read first,
 * then fields until a blank line, which completes the head or, after an interim status, leads back
 * to waiting for a status line. The first failure stays in error_ and makes later calls of feed()
 * return false.
 */
#include "platform/http/response_head.h"

#include <algorithm>

#include "platform/base/quote.h"
#include "platform/base/text.h"

namespace tolvane::http::detail {

namespace {

bool isTokenChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view withoutLineEnd(std::string_view line) {
  // Takes off at most one \n and then one \r, in that order, so lines ending in \r\n, in \n alone
  // or in nothing read the same.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

bool isToken(std::string_view s) {
  // all_of is true for an empty range, so the empty name has to be refused separately.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return isTokenChar(static_cast<unsigned char>(c));
  });
}

bool ResponseHead::fail(std::string reason) {
  error_ = std::move(reason);
  return false;
}

bool ResponseHead::feed(std::string_view rawLine) {
  if (!error_.empty()) return false;
  std::string_view line = withoutLineEnd(rawLine);
  if (complete_) return true;  // trailer fields after a chunked body are not headers
  if (expectStatus_) return readStatusLine(line);
  if (line.empty()) {
    if (status_ >= 200) {
      complete_ = true;
    } else {
      expectStatus_ = true;  // an interim 1xx head; the real one follows
    }
    return true;
  }
  return readField(line);
}

bool ResponseHead::readStatusLine(std::string_view line) {
  // HTTP-version SP 3DIGIT [SP reason-phrase]
  std::size_t space = line.find(' ');
  // Without a space the whole line becomes the version and rest stays empty, which the digits
  // check then refuses.
  std::string_view version = line.substr(0, space);
  std::string_view rest =
      space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  bool digits = rest.size() >= 3 && std::all_of(rest.begin(), rest.begin() + 3,
                                                [](char c) { return c >= '0' && c <= '9'; });
  // Only a space may follow the three digits: "204" and "404 " pass, "2000" does not.
  if (version.substr(0, 5) != "HTTP/" || !digits || (rest.size() > 3 && rest[3] != ' ')) {
    return fail("malformed HTTP status line " + quote(line));
  }
  status_ = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
  reason_ = std::string(trimSpacesAndTabs(rest.substr(3)));
  // An interim head may have left fields behind; they must not mix with those of the response that
  // follows.
  fields_.clear();
  expectStatus_ = false;
  return true;
}

bool ResponseHead::readField(std::string_view line) {
  // feed() has already dealt with the empty line, so line[0] exists.
  if (line[0] == ' ' || line[0] == '\t') {
    // An obsolete folded continuation of the previous field's value.
    if (fields_.empty()) return fail("malformed header line " + quote(line));
    std::string& value = fields_.back().second;
    std::string_view more = trimSpacesAndTabs(line);
    if (!more.empty()) {
      // One space joins the parts whatever the folding was: "a" followed by "\t b " gives "a b".
      if (!value.empty()) value.push_back(' ');
      value.append(more);
    }
    return true;
  }
  std::size_t colon = line.find(':');
  // A line starting with a colon has an empty name and fails here too, as does a name with a space
  // before the colon.
  if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) {
    return fail("malformed header line " + quote(line));
  }
  fields_.emplace_back(line.substr(0, colon), trimSpacesAndTabs(line.substr(colon + 1)));
  return true;
}

Headers ResponseHead::headers() const {
  Headers h;
  for (const auto& [name, value] : fields_) h.add(name, value);
  return h;
}

std::string ResponseHead::statusText() const {
  std::string code = std::to_string(status_);
  std::string_view phrase = reason_.empty() ? standardStatusText(status_) : reason_;
  // A code with neither a sent nor a standard phrase is shown alone, without a trailing space.
  return phrase.empty() ? code : code + " " + std::string(phrase);
}

}  // namespace tolvane::http::detail
