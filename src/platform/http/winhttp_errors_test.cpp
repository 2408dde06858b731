#include "platform/http/winhttp_errors.h"

#include <gtest/gtest.h>
#include <winhttp.h>

namespace tolvane::http {
namespace {

// Every code gets words: a number, when shown at all, only in parentheses after them.
TEST(WinHttpErrors, EveryCodeIsWorded) {
  EXPECT_EQ(describeWinHttpError(ERROR_WINHTTP_SECURE_CHANNEL_ERROR),
            "TLS handshake failed: is the server speaking HTTPS on this port?");
  EXPECT_EQ(describeWinHttpError(ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT),
            "the proxy auto-configuration (PAC) script failed");
  EXPECT_EQ(describeWinHttpError(ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT),
            "cannot download the proxy auto-configuration (PAC) script");
  // Codes of WinHTTP's whole range (12001 to 12186) and a few of the system's.
  for (DWORD code = 12001; code <= 12186; ++code) {
    const std::string text = describeWinHttpError(code);
    SCOPED_TRACE(text);
    const std::string number = std::to_string(code);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.front(), '(');
    EXPECT_NE(text.rfind("WinHTTP error", 0), 0u);
    if (text.find(number) != std::string::npos) {
      EXPECT_EQ(text.substr(text.size() - number.size() - 1), number + ")");
    }
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
  const std::string unknown = describeWinHttpError(0xDEAD);
  const std::string tail = " (WinHTTP error 57005)";
  ASSERT_GT(unknown.size(), tail.size());
  EXPECT_EQ(unknown.substr(unknown.size() - tail.size()), tail);
}

}  // namespace
}  // namespace tolvane::http
