// Keeps a key press that is released before any input step has read it: the
// key map clears a key's counter on its release, so a press and release that
// arrive together (a quick tap while the program was busy, as when the
// pop-up menu has just opened) would count for no frame. Such a press stays
// counted through the next input step and is cleared at the one after.
#pragma once

#include <array>
#include <cstdint>

#include "engine/runtime/input_state.h"

class UnreadKeyPresses {
 public:
  // The press counters (up to E) before a key message, taken for AfterKey.
  using Counters = std::array<std::uint32_t, INPUT_E + 1>;
  static Counters Take(const std::uint32_t* words);

  // After the key map has counted one key message: a new press is unread; a
  // release that cleared an unread press puts it back until it is read.
  void AfterKey(std::uint32_t* words, const Counters& before);
  // At the start of each input step: clears the released presses the step
  // before read; every press is read from now on.
  void OnInputStep(std::uint32_t* words);

 private:
  std::uint32_t unread_ = 0;    // one bit a counter
  std::uint32_t released_ = 0;  // released while unread, kept for one step
};
