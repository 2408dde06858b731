// The one place that makes the portal's secrets (the API key, pin codes, webhook secrets),
// all from the operating system's cryptographic random source, and that judges keys.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::portal {

// 128 bits as 32 lower-case hex digits.
std::string newApiKey();
// "whsec_" and 128 bits as 32 lower-case hex digits.
std::string webhookSecret();
// n uniformly drawn decimal digits.
std::string randomDigits(std::size_t n);

// Whether text is a key the portal accepts: printable ASCII without spaces or single
// quotes. Such a key is safe between the single quotes of the printed `export` lines (for
// `eval` and `source`) and in an Authorization header.
bool validApiKey(std::string_view key);

// Equality that takes the same time wherever the texts differ (for a given length of
// `expected`), so the key cannot be guessed a character at a time from response times.
bool sameSecret(std::string_view given, std::string_view expected);

}  // namespace tolvane::portal
