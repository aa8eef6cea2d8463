/*
 * Runs a menu of up to five script-supplied entries, from an empty list through entries and a
 * frame loop to a confirmed label. DeleteEntries and AddEntry fill state; RunChoice's first frame
 * finds the entry count and builds the sprites, and later frames move the highlight and wait for a
 * confirm. A confirmed choice closes the screen, saves a snapshot to kPreviousChoiceSlot and
 * records in state.snapshotSaved whether ReturnToPreviousChoice can load it. All layout, highlight
 * and snapshot state lives in state, shared by every method here.
 */
#include "game/screens/choices/choice_screen.h"

#include "common/sjis_string.h"
#include "engine/runtime/input_state.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "engine/text/message_window.h"
#include "game/messages/message_hooks.h"
#include "game/script/script_command.h"
#include "game/script/script_conditions.h"
#include "game/sprites/sprite_making.h"

namespace {

constexpr std::int32_t kSpacing = 34;
constexpr std::int32_t kRowHeight = 24;
constexpr std::int32_t kTextRowPitch = 28;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::int32_t kTextSize = 24;
constexpr std::int32_t kTextPriority = 20;
constexpr std::int32_t kHighlightPriority = 21;
constexpr std::int32_t kBasePriority = 22;

// The top row by entry count (one entry sits in the middle of two).
std::int32_t LayoutTop(std::int32_t count) {
  // Rows are 34 apart, so with three entries they start at 236, 270 and 304.
  switch (count) {
    case 1: return 271;
    case 2: return 254;
    case 3: return 236;
    case 4: return 220;
    case 5: return 196;
    default: return -1;
  }
}

bool Present(const InputState& input, InputWord action) { return input.words[action] == 1; }

}  // namespace

void CChoiceScreen::DeleteEntries() {
  // Captures the save state before the entries are cleared.
  hooks_.CaptureSaveState();
  // All six slots are cleared, though AddEntry only ever writes the first five.
  for (int i = 0; i < kChoiceSlots; ++i) {
    state.texts[i][0] = '\0';
    state.labels[i][0] = '\0';
  }
  state.count = 0;
}

void CChoiceScreen::AddEntry(const ParsedCommand& command) {
  const std::int32_t n = ParseArgValue(command.args[0]);
  if (n < 0 || n >= kChoiceEntriesAdded) return;
  // With three or more arguments args[1] is the label and args[2] the text; with fewer the entry
  // gets no label and so becomes a caption.
  if (command.count >= 3) {
    StrCopy(state.texts[n], command.args[2]);
    StrCopy(state.labels[n], command.args[1]);
  } else {
    StrCopy(state.texts[n], command.args[1]);
    state.labels[n][0] = '\0';
  }
}

void CChoiceScreen::ClearRecords() { state = ChoiceState{}; }

int CChoiceScreen::Choosable(std::int32_t entry) const {
  // An entry needs both text and a label to be chosen; captions and empty slots inside count fail
  // here.
  return entry >= 0 && entry < state.count && state.texts[entry][0] != '\0' && state.labels[entry][0] != '\0';
}

int CChoiceScreen::AnyChoosable() const {
  for (std::int32_t i = 0; i < state.count; ++i) {
    if (Choosable(i)) return 1;
  }
  return 0;
}

int CChoiceScreen::RunChoice(std::uint32_t stepFrames, std::string& chosenLabel) {
  if (stepFrames == 0) {
    state.count = 0;
    // count is one past the last entry with text, so texts in slots 0 and 2 give count 3 with an
    // empty slot 1 in between.
    for (std::int32_t i = 0; i < kChoiceEntriesAdded; ++i) {
      if (state.texts[i][0] != '\0') state.count = i + 1;
    }
    state.highlight = kNoHighlight;
    // Nothing to choose: the script goes on after the tag.
    if (!AnyChoosable()) {
      chosenLabel.clear();
      return 1;
    }
    BuildScreen();
    return 0;
  }
  InputState& input = engine_.input;
  const std::int32_t before = state.highlight;
  std::int32_t highlight = before;
  // A held key keeps its word at 1: clearing it makes one press one step.
  if (Present(input, INPUT_UP)) {
    input.words[INPUT_UP] = 0;
    // Up and down both pressed in one frame end on the down step, which starts from the unchanged
    // state.highlight.
    highlight = StepHighlight(-1);
  }
  if (Present(input, INPUT_DOWN)) {
    input.words[INPUT_DOWN] = 0;
    highlight = StepHighlight(1);
  }
  // A tap outside every choosable row sets the highlight to none.
  if (Present(input, INPUT_TAP)) highlight = EntryUnderStylus();
  if (highlight != before) ShowHighlight(highlight);

  const bool confirm = Present(input, INPUT_TAP) || Present(input, INPUT_C) || Present(input, INPUT_RIGHT);
  // Tap, C and right all confirm; they are cleared only here, once one of them is present.
  if (!confirm) return 0;
  input.words[INPUT_TAP] = 0;
  input.words[INPUT_C] = 0;
  input.words[INPUT_RIGHT] = 0;
  // Confirming needs a highlight that did not change this frame, so a key confirms only what is
  // already lit and a tap must hit the same row twice.
  if (highlight == kNoHighlight || highlight != before) return 0;
  CloseScreen();
  state.chosen = highlight;
  // A snapshot that could not be written is not offered: the file left
  // there belongs to an earlier choice.
  if (hooks_.SaveGame(kPreviousChoiceSlot)) {
    hooks_.SetMenuItemEnabled(kPreviousChoiceCommand, 1);
    state.snapshotSaved = 1;
  } else {
    DropSnapshot();
  }
  // The caller receives a copy of the chosen label.
  chosenLabel = state.labels[highlight];
  return 1;
}

void CChoiceScreen::BuildScreen() {
  // RunChoice builds the screen only with count 1 to 5, so the default layout case never changes
  // top or spacing from here.
  if (const std::int32_t top = LayoutTop(state.count); top >= 0) {
    state.top = top;
    state.spacing = kSpacing;
  }
  engine_.pictureSlots.LoadNeededPicture(kChoiceBaseSlot, "SELECT_BASE", 1, "choices");
  // The text picture holds each entry's rendered text at y 28 * i, off screen, for the sprites
  // below to cut from.
  engine_.pictureSlots.CreateBlankPictureSlot(kChoiceTextSlot, kDesignWidth, 256);
  CreateImageSprite(engine_, kChoiceBaseSprite, kChoiceBaseSlot, 0, 0, kDesignWidth, 205, 0, 174, 0, 0, kBasePriority);
  CImage* textPicture = engine_.pictureSlots.Get(kChoiceTextSlot);
  for (std::int32_t i = 0; i < state.count; ++i) {
    if (state.texts[i][0] == '\0') continue;
    if (textPicture != nullptr && engine_.messageWindow) {
      engine_.messageWindow->RenderTextToImage(*textPicture, state.texts[i], kTextSize, 0, kWhite, 0, kTextRowPitch * i,
                                               static_cast<std::int32_t>(TextAntiAliasLevel(engine_.options)) + 1,
                                               static_cast<std::int32_t>(engine_.options[MESSAGE_SADOW]));
    }
    // Width counts two bytes per 24-pixel character, so a 10-byte text is 5 * 24 = 120 pixels and
    // is centred at half the design width minus 60.
    const auto width = static_cast<std::int32_t>(StrLength(state.texts[i]) / 2) * kTextSize;
    CreateImageSprite(engine_, kChoiceFirstTextSprite + i, kChoiceTextSlot, 0, kTextRowPitch * i, width, kRowHeight,
                      kDesignWidth / 2 - width / 2, state.top + state.spacing * i, 0, 0, kTextPriority);
  }
}

// The next choosable entry before (step -1) or after (+1) the highlight,
// wrapping; from none, up starts at the last entry and down at the first.
std::int32_t CChoiceScreen::StepHighlight(std::int32_t step) const {
  std::int32_t entry = state.highlight;
  // From no highlight, +1 starts at -1 so 0 is tried first, and -1 starts at count so count - 1 is
  // tried first.
  if (entry == kNoHighlight) entry = step > 0 ? -1 : state.count;
  // count tries cover every entry once; when only the highlighted entry can be chosen the walk
  // wraps back to it, and with none it gives kNoHighlight.
  for (std::int32_t tries = 0; tries < state.count; ++tries) {
    entry += step;
    if (entry < 0) entry = state.count - 1;
    if (entry >= state.count) entry = 0;
    if (Choosable(entry)) return entry;
  }
  return kNoHighlight;
}

std::int32_t CChoiceScreen::EntryUnderStylus() const {
  for (std::int32_t i = 0; i < state.count; ++i) {
    // Rows are hit across the full design width and 24 pixels high; the first choosable match is
    // returned.
    if (Choosable(i) && IsStylusInDesignRect(engine_, 0, state.top + state.spacing * i, kDesignWidth, kRowHeight)) {
      return i;
    }
  }
  return kNoHighlight;
}

void CChoiceScreen::ShowHighlight(std::int32_t entry) {
  FreePartSlot(engine_, kChoiceHighlightSprite, 1);
  state.highlight = entry;
  if (entry == kNoHighlight) return;
  // The highlight bar sits 4 pixels above the row's text.
  CreateImageSprite(engine_, kChoiceHighlightSprite, kChoiceBaseSlot, 0, 238, 540, 33, 130,
                    state.top + state.spacing * entry - 4, 0, 0, kHighlightPriority);
}

void CChoiceScreen::CloseScreen() {
  for (std::int32_t i = 0; i < state.count; ++i) FreePartSlot(engine_, kChoiceFirstTextSprite + i, 1);
  FreePartSlot(engine_, kChoiceBaseSprite, 1);
  FreePartSlot(engine_, kChoiceHighlightSprite, 1);
  engine_.pictureSlots.FreePictureSlot(kChoiceBaseSlot);
  engine_.pictureSlots.FreePictureSlot(kChoiceTextSlot);
}

void CChoiceScreen::ReturnToPreviousChoice() {
  // Does nothing unless the last confirm saved a snapshot.
  if (!state.snapshotSaved) return;
  hooks_.LoadGame(kPreviousChoiceSlot);
  hooks_.SetMenuItemEnabled(kPreviousChoiceCommand, 0);
  state.snapshotSaved = 0;
}

void CChoiceScreen::DropSnapshot() {
  state.snapshotSaved = 0;
  hooks_.SetMenuItemEnabled(kPreviousChoiceCommand, 0);
}
