#pragma once

// Whether this test program runs under AddressSanitizer, whose allocator and
// shadow memory change what memory limits and peak figures mean.
#if defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
