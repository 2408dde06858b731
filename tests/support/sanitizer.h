// Whether this build runs under AddressSanitizer, whose allocator keeps freed memory and
// reserves far more address space than the program uses: memory figures mean nothing there.
#pragma once

namespace tolvane::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace tolvane::testing
