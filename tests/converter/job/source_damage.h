// Damage the damaged-input tests bring into a source's bytes: a stretch
// zeroed, as a rip with unreadable sectors gives it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace job_test {

inline constexpr std::size_t kZeroedBytes = 64 * 1024;

// The bytes with kZeroedBytes from `at` zeroed, or up to their end.
inline std::vector<std::uint8_t> Zeroed(std::vector<std::uint8_t> bytes, std::size_t at) {
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + kZeroedBytes)), 0);
  return bytes;
}

}  // namespace job_test
