/*
 * Converts text by calling the Windows API twice, first without an output buffer to learn the
 * length and then into a string of that length. The public functions differ only in direction and
 * code page.
 */
#include "platform/os/wide_text.h"

#include <windows.h>

#include <climits>

namespace tolvane::os {

namespace {

std::wstring toWide(UINT codePage, std::string_view bytes) {
  // The API takes int lengths and treats zero as an error, so empty and oversized input both give
  // an empty string.
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  const int size = static_cast<int>(bytes.size());
  // With an explicit input size no terminator is counted, so n is the exact length of the result.
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, out.data(), n);
  return out;
}

std::string toBytes(UINT codePage, std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring widen(std::string_view utf8) {
  return toWide(CP_UTF8, utf8);
}
std::string narrow(std::wstring_view utf16) {
  return toBytes(CP_UTF8, utf16);
}
std::wstring widenAnsi(std::string_view bytes) {
  return toWide(CP_ACP, bytes);
}
std::string narrowAnsi(std::wstring_view text) {
  return toBytes(CP_ACP, text);
}

}  // namespace tolvane::os
