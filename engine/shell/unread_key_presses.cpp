/*
 * Keeps, as one bit per counter, the presses that no input step has read yet. A counter that a
 * release zeroed too early is restored for one step.
 */
#include "engine/shell/unread_key_presses.h"

UnreadKeyPresses::Counters UnreadKeyPresses::Take(const std::uint32_t* words) {
  Counters counters{};
  for (std::size_t w = 0; w < counters.size(); ++w) counters[w] = words[w];
  return counters;
}

void UnreadKeyPresses::AfterKey(std::uint32_t* words, const Counters& before) {
  for (std::size_t w = 0; w < before.size(); ++w) {
    const std::uint32_t bit = 1u << w;
    if (words[w] > before[w]) {
      unread_ |= bit;
      released_ &= ~bit;
    } else if (words[w] == 0 && before[w] != 0 && (unread_ & bit) != 0) {
      words[w] = before[w];
      released_ |= bit;
    }
  }
}

void UnreadKeyPresses::OnInputStep(std::uint32_t* words) {
  for (std::size_t w = 0; w <= INPUT_E; ++w) {
    const std::uint32_t bit = 1u << w;
    // The first step after a restore still sees the bit as unread and keeps the count. unread_ is
    // then zeroed, so the next step clears the counter.
    if ((released_ & bit) != 0 && (unread_ & bit) == 0) {
      words[w] = 0;
      released_ &= ~bit;
    }
  }
  unread_ = 0;
}
