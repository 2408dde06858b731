// The members of one table row (a JSON object) read straight from the body text, each
// value's extent found in the same scan that tells whether it is a string a cell shows as
// it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::shell {

struct RowValue {
  std::size_t nameStart;  // the name's opening quote
  std::size_t start;      // the value's first byte
  std::size_t end;        // just past the value
  // The value's cell text stands in the body: a string without escapes whose content is
  // printable ASCII other than DEL and valid UTF-8 other than C1 controls, true, false, or a
  // number that isOwnCellNumber.
  bool ownText;
  // Of an ownText value, the bytes past the first of its multi-byte characters: the text
  // is that much narrower than it is long.
  uint32_t wide;

  // The cell text of an ownText value, and its width in columns.
  std::string_view ownTextIn(std::string_view body) const {
    const std::size_t quotes = body[start] == '"' ? 1 : 0;
    return body.substr(start + quotes, end - start - 2 * quotes);
  }
  uint32_t ownWidthIn(std::string_view body) const {
    return static_cast<uint32_t>(ownTextIn(body).size()) - wide;
  }
};

class RowReader {
 public:
  explicit RowReader(std::string_view body) : body_(body) {}

  // Reads the object whose '{' is at `pos`, in a body that validate() accepted.
  void read(std::size_t pos);
  // Just past the closing '}' of the object read last.
  std::size_t end() const { return end_; }

  const std::vector<RowValue>& members() const { return members_; }
  // The decoded name of member k of the object read last.
  std::string_view name(std::size_t k) const {
    const std::size_t from = k == 0 ? 0 : nameEnds_[k - 1];
    return std::string_view(names_).substr(from, nameEnds_[k] - from);
  }
  // Whether the object read last has the previous one's names, written the same way, in
  // the same order. The records of a listing usually do, which spares looking their
  // names up again. An empty object never counts.
  bool sameNamesAsLast() const { return same_; }

 private:
  // The names and heads of the object read last, for the next one to compare with.
  void rememberNames();

  std::string_view body_;
  std::vector<RowValue> members_;
  // The previous object's member heads: name literal, colon and white space up to the value.
  std::vector<std::string_view> lastHeads_;
  std::string names_;  // decoded names, back to back
  std::vector<std::size_t> nameEnds_;
  bool same_ = false;
  std::size_t end_ = 0;
};

}  // namespace tolvane::shell
