/*
 * Keeps the latest backlog lines (text, speaker, voice) in a ring of kBacklogSlots entries. next_
 * is where the next line is written, and kept_ is how many lines a reader may reach back. KeptCap
 * caps kept_ by sizeMode_.
 */
#include "game/stores/backlog_ring.h"

#include <cstring>

#include "common/sjis_string.h"

// Any mode other than 1 to 3, including 0, gives 32.
std::uint32_t CBacklogRing::KeptCap(std::uint32_t sizeMode) {
  switch (sizeMode) {
    case 1: return 48;
    case 2: return 64;
    case 3: return 96;
    default: return 32;
  }
}

void CBacklogRing::AddBacklogEntry(const char* voice, const char* speaker, const char* text) {
  BacklogEntry& entry = entries_[next_];
  // A null field is stored as an empty string.
  StrCopy(entry.text, text != nullptr ? text : "");
  StrCopy(entry.speaker, speaker != nullptr ? speaker : "");
  StrCopy(entry.voice, voice != nullptr ? voice : "");
  // Once the ring is full, the oldest entry is written over. kept_ stays at its cap while next_
  // keeps wrapping.
  next_ = (next_ + 1) % kBacklogSlots;
  if (kept_ < KeptCap(sizeMode_)) ++kept_;
}

int CBacklogRing::GetBacklogEntry(std::int32_t n, char (*voice)[kBacklogVoiceSize],
                                  char (*speaker)[kBacklogSpeakerSize], char (*text)[kBacklogTextSize]) const {
  if (n < 0 || static_cast<std::uint32_t>(n) >= kept_) return -1;
  // n counts back from the newest entry. With next_ 0 and n 0, the index is kBacklogSlots - 1, the
  // slot written last.
  const std::uint32_t index = (next_ + kBacklogSlots - 1 - static_cast<std::uint32_t>(n)) % kBacklogSlots;
  const BacklogEntry& entry = entries_[index];
  if (voice != nullptr) std::memcpy(*voice, entry.voice, sizeof entry.voice);
  if (speaker != nullptr) std::memcpy(*speaker, entry.speaker, sizeof entry.speaker);
  if (text != nullptr) std::memcpy(*text, entry.text, sizeof entry.text);
  // The result is n + 1; when nothing is kept, every n gives -1.
  return n + 1;
}

void CBacklogRing::Clear() {
  // Only the counters reset; the old text stays in place but cannot be reached while kept_ is 0.
  kept_ = 0;
  next_ = 0;
}
