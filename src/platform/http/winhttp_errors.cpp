/*
 * Turns a WinHTTP or socket error number into a phrase for people and picks out the failures worth
 * another try. The wording comes from a fixed table first, then from the message tables of
 * winhttp.dll and the system, and last from a generic phrase, so the result is not empty. Text
 * from outside the fixed table carries the number after it. The retry check is a separate switch
 * and shares no state with the wording.
 */
#include "platform/http/winhttp_errors.h"

// windows.h first: winhttp.h relies on its types.
#include <winhttp.h>

#include "platform/os/wide_text.h"

namespace tolvane::http {

namespace {

// An empty result is the signal that sends describeWinHttpError on to the system's tables, so a
// new case must return real words.
std::string ownWords(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return "timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "cannot resolve the host name";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "cannot connect to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return "the connection was reset or closed";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "invalid response from the server";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      return "TLS handshake or certificate verification failed";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "TLS handshake failed: is the server speaking HTTPS on this port?";
    case ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT:
      return "the proxy auto-configuration (PAC) script failed";
    case ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT:
      return "cannot download the proxy auto-configuration (PAC) script";
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return "invalid URL";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_WINHTTP_OUT_OF_HANDLES:
      return "out of memory";
    default:
      return "";
  }
}

// The system's text for `code` from winhttp.dll's message table (WinHTTP's own codes), else
// from the system's (socket and general codes); "" when neither knows it.
std::string systemWords(DWORD code) {
  wchar_t* text = nullptr;
  // ALLOCATE_BUFFER makes the call allocate the text and store its address through &text, hence
  // the cast and the size of 0. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
  // arguments are passed for them.
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  DWORD n = 0;
  // GetModuleHandleW adds no reference, so there is nothing to release. It returns null when the
  // DLL is not loaded, and then the second lookup does the work.
  if (HMODULE winhttp = GetModuleHandleW(L"winhttp.dll")) {
    n = FormatMessageW(flags | FORMAT_MESSAGE_FROM_HMODULE, winhttp, code, 0,
                       reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  }
  if (n == 0) {
    n = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  }
  // The text is copied before LocalFree releases the buffer.
  std::wstring wide = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  // The table's texts end in a full stop and a line break; a message continues after them.
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                           wide.back() == L'.')) {
    // A text made up only of these characters ends up empty and so counts as unknown.
    wide.pop_back();
  }
  return os::narrow(wide);
}

}  // namespace

std::string describeWinHttpError(DWORD code) {
  if (std::string own = ownWords(code); !own.empty()) return own;
  const std::string number = "WinHTTP error " + std::to_string(code);
  std::string words = systemWords(code);
  if (words.empty()) words = "unknown network failure";
  // If no table knows 57005, this gives "unknown network failure (WinHTTP error 57005)".
  return words + " (" + number + ")";
}

// Codes not listed here, such as name resolution, TLS and proxy script failures, count as lasting.
bool isTransientWinHttpError(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return true;
    default:
      return false;
  }
}

}  // namespace tolvane::http
