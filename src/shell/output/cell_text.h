// Text forms of values inside table cells, shared by the value path and the streaming
// path of the table.
#pragma once

#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "platform/json/utf8.h"

namespace tolvane::shell {

// Answer text as a table shows it, from `from` to the end of `out`: control characters (C0
// but tab and line break, DEL, C1) become escapes such as \x1b and \u009b, so no value or
// name can steer the terminal; tabs and line breaks stay for the aligner.
void showFrom(std::string& out, std::size_t from);
// The length of the non-ASCII character at p (before end) when a cell shows it as it stands:
// valid UTF-8 but the C1 controls (U+0080 to U+009F); 0 when the cell escapes it.
inline std::size_t shownLengthAt(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  if (c >= 0xC2 && c <= 0xDF) {  // two bytes, most of them: decided without decoding
    if (end - p < 2 || (p[1] & 0xC0) != 0x80 || (c == 0xC2 && p[1] < 0xA0)) return 0;
    return 2;
  }
  bool valid = false;
  const std::size_t n = json::utf8::sequence(p, end, valid);
  return valid ? n : 0;
}
inline void appendShown(std::string_view text, std::string& out) {
  const std::size_t from = out.size();
  out += text;
  showFrom(out, from);
}

// A number in a cell: whole numbers in [-2^63, 2^63) as integers, others as generalNumber.
void appendCellNumber(double n, std::string& out);
// Shortest round-trip digits, plain when the decimal exponent is in [-4, 6), else
// mantissa, "e", sign and at least two exponent digits (1e-05, 1.2345675e+06).
void appendGeneralNumber(double n, std::string& out);
// Objects and arrays in a cell: map[k:v ...] and [a b ...], <nil> for null.
void appendGenericText(const json::Value& v, std::string& out);
// Whether a number literal is already its own cell text: an integer of up to 15 digits
// (exact, so printed as written; "-0" reads as 0), or a fraction of up to 15 significant
// digits without trailing zeros or exponent whose decimal exponent lies in [-4, 6).
bool isOwnCellNumber(std::string_view literal);
// The cell of a value given as raw JSON text that validate() accepted.
void appendCellFromRaw(std::string_view text, std::size_t pos, std::string& out);

}  // namespace tolvane::shell
