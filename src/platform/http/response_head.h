// Reads the head of an HTTP/1.x or HTTP/2 response from the lines libcurl reports, one
// header line at a time, keeping only the final (non-1xx) response's head.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/http/http.h"

namespace tolvane::http::detail {

class ResponseHead {
 public:
  // One line as received, line ending included. False when the line cannot be read;
  // error() then tells why, and the response must be refused.
  bool feed(std::string_view line);

  // The blank line after the final response's header fields has been seen.
  bool complete() const { return complete_; }
  int status() const { return status_; }
  // "404 Not Found": the phrase sent, or the standard text when there was none.
  std::string statusText() const;
  Headers headers() const;
  const std::string& error() const { return error_; }

 private:
  bool fail(std::string reason);
  bool readStatusLine(std::string_view line);
  bool readField(std::string_view line);

  bool expectStatus_ = true;
  bool complete_ = false;
  int status_ = 0;
  std::string reason_;
  std::vector<Headers::Field> fields_;
  std::string error_;
};

// A header field name must be a token (RFC 9110): at least one of the characters
// A-Z a-z 0-9 ! # $ % & ' * + - . ^ _ ` | ~.
bool isToken(std::string_view s);

}  // namespace tolvane::http::detail
