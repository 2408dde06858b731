/*
 * Writes trace lines to a stream with the secrets replaced by asterisks and control characters
 * made visible. The constructor works out the spellings of each secret once, and line() runs the
 * text through masked() and then visible(). That order matters: a secret holding a control
 * character would no longer match after visible() had rewritten it. The stream is held by
 * reference and must outlive the log.
 */
#include "platform/http/trace_log.h"

#include <algorithm>
#include <ostream>

#include "platform/base/quote.h"
#include "platform/json/json.h"
#include "platform/shell_words/bash_words.h"
#include "platform/shell_words/powershell_words.h"
#include "platform/url/url.h"

namespace tolvane::http {

namespace {

constexpr std::string_view kMask = "****";

std::string base64(std::string_view data, bool urlSafe, bool padded) {
  const char* alphabet = urlSafe
                             ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                             : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs of fewer than two bytes.
  for (; i + 2 < data.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(data[i]) << 16 |
                       static_cast<unsigned char>(data[i + 1]) << 8 |
                       static_cast<unsigned char>(data[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += alphabet[(v >> shift) & 63];
  }
  const std::size_t rest = data.size() - i;
  // One byte left over gives two characters and "==", two bytes give three characters and "=".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (rest == 2) out += alphabet[(v >> 6) & 63];
    if (padded) out.append(3 - rest, '=');
  }
  return out;
}

// Every byte but the unreserved ones as %XX, in upper or lower case hex.
std::string percentEncoded(std::string_view s, bool lowerHex) {
  const char* hex = lowerHex ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned, a byte above 0x7F stays positive, so c >> 4 is an index from 0 to 15.
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The secret inside a JSON string as the program's own writer spells it.
std::string jsonEscaped(std::string_view s) {
  const std::string quoted = json::quoteString(s);
  return quoted.substr(1, quoted.size() - 2);
}

// The search resumes after the inserted mask; otherwise a secret of "*" would be found in its own
// mask without end. `from` must not be empty, since an empty string matches at every position,
// which is why the constructor skips empty secrets.
void replaceAll(std::string& text, std::string_view from) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + kMask.size())) {
    text.replace(at, from.size(), kMask);
  }
}

}  // namespace

TraceLog::TraceLog(std::ostream& out, const std::vector<std::string>& secrets) : out_(out) {
  for (const std::string& s : secrets) {
    if (s.empty()) continue;
    for (std::string form :
         {s, url::escapeQueryComponent(s), url::escapePathSegment(s), percentEncoded(s, false),
          percentEncoded(s, true), jsonEscaped(s), base64(s, false, true), base64(s, false, false),
          base64(s, true, true), base64(s, true, false)}) {
      // As the replay line spells it inside each kind of quotes it writes.
      for (std::string spelled : {form, shell_words::posixSingleQuotedText(form),
                                  shell_words::powerShellSingleQuotedText(form),
                                  shell_words::powerShellDoubleQuotedText(form)}) {
        // Many spellings coincide, as when a secret has only letters and digits and
        // percent-encoding leaves it alone; one copy is enough.
        if (std::find(forms_.begin(), forms_.end(), spelled) == forms_.end()) {
          forms_.push_back(std::move(spelled));
        }
      }
    }
  }
  // Base64 without padding is the start of the padded form, so replacing it first would turn
  // "ayd5IC8rw6k=" into "****=".
  std::stable_sort(forms_.begin(), forms_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string TraceLog::masked(std::string_view text) const {
  std::string out(text);
  for (const std::string& form : forms_) replaceAll(out, form);
  return out;
}

void TraceLog::line(std::string_view text, bool keepLineBreaks) {
  out_ << visible(masked(text), keepLineBreaks) << '\n';
  out_.flush();
}

}  // namespace tolvane::http
