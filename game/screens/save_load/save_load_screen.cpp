/*
 * Runs the save and load screen, one page of save rows at a time with a tab per page. Enter
 * records the scene to return to, hides the message window, turns save entry off and opens on the
 * last saved slot's page. DrawPage rebuilds the rows, tab and marker from the files each time.
 * Each RunFrame moves a selection over rows, other tabs, the mode switch and Back, and Confirm
 * acts on it. Leave and a successful load both go through ClearScreen, which frees the screen's
 * parts and pictures and turns save entry back on; only Leave restores the window and the scene.
 */
#include "game/screens/save_load/save_load_screen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/format_text.h"
#include "engine/pictures/picture_object.h"
#include "engine/pictures/picture_thumbnail.h"
#include "engine/runtime/file_helpers.h"
#include "engine/runtime/input_state.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/runtime/scene_state.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "engine/text/message_window.h"
#include "game/saves/save_listings.h"
#include "game/saves/save_state.h"
#include "game/screens/save_load/row_thumbnail.h"
#include "game/screens/screen_port.h"
#include "game/screens/screen_steps.h"
#include "game/sprites/sprite_making.h"
#include "host/base/diagnostics.h"

namespace {

// The slot and part numbers are contiguous so that ClearScreen can free them as two ranges.
constexpr int kScreenBaseSlot = 160, kPartsSlot = 161, kTextSlot = 162, kFirstThumbnailSlot = 165;
constexpr int kBackgroundPart = 400, kTextPart = 401, kTabPart = 402, kMarkerPart = 403, kHighlightPart = 404;
constexpr int kFirstThumbnailPart = 410, kLastScreenPart = 419;
constexpr std::int32_t kRowX = 120, kRowTop = 64, kRowPitch = 95, kRowWidth = 560, kRowHeight = 91;
constexpr std::int32_t kTextSize = 16, kTextLines = 3, kLabelWeight = 4;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kThumbnailWidth = 100, kThumbnailHeight = 75;
// The text of a row whose file is there but damaged.
constexpr char kDamagedSlotText[] = "---- \x94\x6a\x91\xb9 ----";

const char* BackgroundName(std::int32_t mode) { return mode == 1 ? "data_base_load" : "data_base_save"; }

// Selections are rows 0..kSaveRowsPerPage - 1, tabs from kFirstTabSelection, then kToLoadSelection
// through kBackSelection, with kNoSaveSelection for none.
bool IsRow(std::int32_t selection) { return selection >= 0 && selection < kSaveRowsPerPage; }
bool IsTab(std::int32_t selection) {
  return selection >= kFirstTabSelection && selection < kFirstTabSelection + kSavePages;
}

}  // namespace

void CSaveLoadScreen::Enter(int mode) {
  CGameEngine& engine = game_.Engine();
  state.returnState = engine.sceneState;
  state.returnSubState = engine.subState;
  // The sub-state stays the scene's the screen goes back to; the screen reads
  // none.
  game_.SetSceneState(SCENE_SAVE_LOAD, engine.subState);
  state.windowWasShown = static_cast<std::uint32_t>(HideWindowForScreen(engine, game_.Frames()));
  // Any mode other than 1 opens in save mode.
  state.mode = mode == 1 ? 1 : 0;
  state.selection = kNoSaveSelection;
  // Only the fifty slots of this screen give a page; a newer save elsewhere
  // counts as none.
  const std::int32_t last = game_.Saves().lastSavedSlot;
  // The page is last / kSaveRowsPerPage; a slot of -1 or past the screen's slots opens page 0.
  const std::int32_t page = last >= 0 && last < kSaveRowsPerPage * kSavePages ? last / kSaveRowsPerPage : 0;
  LoadBackground();
  engine.pictureSlots.LoadNeededPicture(kPartsSlot, "data_parts", 1, "save/load screen");
  DrawPage(page);
  // Save entry stays off while the screen is open; ClearScreen turns it back on.
  game_.SetSaveEntryEnabled(0);
}

void CSaveLoadScreen::LoadBackground() {
  CGameEngine& engine = game_.Engine();
  // The slot is freed first, so switching modes replaces the background with the other mode's.
  engine.pictureSlots.FreePictureSlot(kScreenBaseSlot);
  engine.pictureSlots.LoadNeededPicture(kScreenBaseSlot, BackgroundName(state.mode), 0, "save/load screen");
  CreateFullScreenSprite(engine, kBackgroundPart, kScreenBaseSlot, 7);
}

void CSaveLoadScreen::DrawPage(std::int32_t page) {
  CGameEngine& engine = game_.Engine();
  state.page = page;
  state.selection = kNoSaveSelection;
  // Every sprite and picture of the previous page is freed, and the text layer is recreated blank,
  // so no old row text can remain.
  FreePartRange(engine, kFirstThumbnailPart, kFirstThumbnailPart + kSaveRowsPerPage - 1);
  FreePartRange(engine, kTextPart, kHighlightPart);
  FreePictureRange(engine, kFirstThumbnailSlot, kFirstThumbnailSlot + kSaveRowsPerPage - 1);
  engine.pictureSlots.FreePictureSlot(kTextSlot);
  engine.pictureSlots.CreateBlankPictureSlot(kTextSlot, kDesignWidth, kDesignHeight);
  CreateFullScreenSprite(engine, kTextPart, kTextSlot, 6);
  // Page p's tab is cut from x = kSaveTabWidth x p, y 183 and placed at the same offset from
  // kSaveTabLeft; its highlight comes from y 233.
  CreateImageSprite(engine, kTabPart, kPartsSlot, kSaveTabWidth * page, 183, kSaveTabWidth, kSaveTabHeight,
                    kSaveTabLeft + kSaveTabWidth * page, kSaveTabY, 0, 0, 6);
  for (std::int32_t row = 0; row < kSaveRowsPerPage; ++row) DrawRow(row);
  const std::int32_t last = game_.Saves().lastSavedSlot;
  // The marker shows only on the page that holds the last saved slot, beside its row: a slot on
  // row 3 puts it at y 69 + 285 = 354.
  if (last >= 0 && last / kSaveRowsPerPage == page && page < kSavePages) {
    CreateImageSprite(engine, kMarkerPart, kPartsSlot, 0, 394, 88, 23, 468, 69 + kRowPitch * (last % kSaveRowsPerPage),
                      0, 0, 6);
  }
}

void FormatSaveRowDate(std::uint32_t key, char (&text)[kSaveRowDateSize]) {
  // The key's fields are bits 25 and up plus 2000, then bits 21..24, 16..20, 11..15 and 5..10,
  // each followed by its separator; the lowest five bits are not printed.
  FormatText(text, "%z4\x94\x4e%z2\x8c\x8e%z2\x93\xfa %z2:%z2", (key >> 25) + 2000, (key >> 21) & 15u,
             (key >> 16) & 31u, (key >> 11) & 31u, (key >> 5) & 63u);
}

void CSaveLoadScreen::DrawRow(std::int32_t row) {
  CGameEngine& engine = game_.Engine();
  // Row r of page p is slot kSaveRowsPerPage x p + r.
  const int slot = kSaveRowsPerPage * state.page + row;
  SaveFile save;
  const char* damage = nullptr;
  // Without a save folder there are no saves (never the working folder's).
  const SlotFile file =
      engine.saveFolder.empty() ? SlotFile::Missing : ReadSaveSlot(engine.saveFolder.c_str(), slot, save, &damage);
  // Only a whole file counts as present, and load mode skips every other row when tapping or
  // stepping.
  state.rowPresent[row] = file == SlotFile::Whole ? 1u : 0u;
  // Said once while the file stays damaged the same way: pages are drawn
  // again and again.
  if (file != SlotFile::Damaged) damagedSaid_.erase(slot);
  if (file == SlotFile::Missing) return;
  if (file == SlotFile::Damaged) {
    const std::string reason = damage != nullptr ? damage : "";
    std::string& said = damagedSaid_[slot];
    // A damaged slot is reported only when its reason differs from the one last reported for it.
    if (said != reason) {
      said = reason;
      DiagnosticLine("save/load screen: %s is damaged: %s; its row shows it damaged and cannot be loaded",
                     MessagePath((engine.saveFolder + SaveFileName(slot)).c_str()).c_str(), damage);
    }
    DrawRowLines(row, kDamagedSlotText);
    return;
  }
  const int picture = kFirstThumbnailSlot + row;
  // The thumbnail is fitted to screen pixels: 100 x 75 scaled by the screen-to-design ratio, so a
  // screen twice the design size gives 200 x 150. It is still drawn at 100 x 75 design points at
  // (130, 72 + 95 x row). If loading or fitting fails, the row shows its text and date without a
  // picture.
  if (engine.pictureSlots.LoadThumbnailSlot(picture, slot, nullptr, nullptr, nullptr) &&
      FitThumbnail(*engine.pictureSlots.Get(picture),
                   static_cast<std::uint32_t>(kThumbnailWidth * GetScreenWidth() / GetDesignWidth()),
                   static_cast<std::uint32_t>(kThumbnailHeight * GetScreenHeight() / GetDesignHeight()))) {
    CreateImageSprite(engine, kFirstThumbnailPart + row, picture, 0, 0, kThumbnailWidth, kThumbnailHeight, 130,
                      72 + kRowPitch * row, 0, 0, 6);
  }
  DrawRowLines(row, save.header.messageText);
  char date[kSaveRowDateSize] = {};
  FormatSaveRowDate(PackSaveTimeStamp(save.header.timeStamp), date);
  // The date goes at (282, 74 + 95 x row), above the message lines.
  DrawLabel(date, 282, 74 + kRowPitch * row);
}

void CSaveLoadScreen::DrawRowLines(std::int32_t row, const char* text) {
  const char* start = text;
  // The message splits at '/' into up to three lines, 18 apart from y 98 + 95 x row. "AB/CD" gives
  // two lines, and a trailing '/' ends the loop at the empty remainder.
  for (std::int32_t line = 0; line < kTextLines && *start != '\0'; ++line) {
    const char* end = std::strchr(start, '/');
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - start) : std::strlen(start);
    char one[kSaveMessageSize] = {};
    // Each line is cut to kSaveMessageSize - 1 bytes and stays terminated, since one starts
    // zero-filled.
    std::memcpy(one, start, std::min(length, kSaveMessageSize - 1));
    DrawLabel(one, 262, 98 + kRowPitch * row + 18 * line);
    if (end == nullptr) break;
    start = end + 1;
  }
}

void CSaveLoadScreen::DrawLabel(const char* text, std::int32_t x, std::int32_t y) {
  CGameEngine& engine = game_.Engine();
  CImage* layer = engine.pictureSlots.Get(kTextSlot);
  // Without the text layer, nothing is drawn.
  if (layer == nullptr) return;
  // The label font is the window object's; at the title there is none yet.
  CMessageWindow spare;
  CMessageWindow& labels = engine.messageWindow ? *engine.messageWindow : spare;
  labels.RenderLabelToImage(*layer, text, kTextSize, 0, kWhite, x, y,
                            static_cast<std::int32_t>(TextAntiAliasLevel(engine.options)),
                            static_cast<std::int32_t>(engine.options[MESSAGE_SADOW]), kLabelWeight);
}

std::int32_t CSaveLoadScreen::TargetUnderStylus() const {
  const CGameEngine& engine = game_.Engine();
  for (std::int32_t row = 0; row < kSaveRowsPerPage; ++row) {
    // In load mode, rows without a whole file cannot be hit, so the stylus falls through to the
    // tabs and buttons.
    if (state.mode == 1 && !state.rowPresent[row]) continue;
    if (IsStylusInDesignRect(engine, kRowX, kRowTop + kRowPitch * row, kRowWidth, kRowHeight)) return row;
  }
  for (std::int32_t tab = 0; tab < kSavePages; ++tab) {
    // The current page's tab is never a target.
    if (tab == state.page) continue;
    if (IsStylusInDesignRect(engine, kSaveTabLeft + kSaveTabWidth * tab, kSaveTabY, kSaveTabWidth, kSaveTabHeight)) {
      return kFirstTabSelection + tab;
    }
  }
  // Only the switch to the other mode is a target: to-load in save mode, to-save in load mode.
  if (state.mode == 0 &&
      IsStylusInDesignRect(engine, kSaveToLoadX, kSaveButtonY, kSaveButtonWidth, kSaveButtonHeight)) {
    return kToLoadSelection;
  }
  if (state.mode == 1 &&
      IsStylusInDesignRect(engine, kSaveToSaveX, kSaveButtonY, kSaveButtonWidth, kSaveButtonHeight)) {
    return kToSaveSelection;
  }
  if (IsStylusInDesignRect(engine, kSaveBackX, kSaveButtonY, kSaveButtonWidth, kSaveButtonHeight))
    return kBackSelection;
  return kNoSaveSelection;
}

std::int32_t CSaveLoadScreen::StepRow(int step) const {
  std::int32_t row = state.selection;
  // From no row, +1 starts at -1 and lands on row 0, while -1 starts at kSaveRowsPerPage and lands
  // on the last row.
  if (!IsRow(row)) row = step > 0 ? -1 : kSaveRowsPerPage;
  for (std::int32_t tries = 0; tries < kSaveRowsPerPage; ++tries) {
    // Adding kSaveRowsPerPage keeps the value non-negative before the modulo when stepping back
    // from row 0.
    row = (row + step + kSaveRowsPerPage) % kSaveRowsPerPage;
    if (state.mode == 0 || state.rowPresent[row]) return row;
  }
  // After kSaveRowsPerPage tries with no present row, the selection stays as it was.
  return state.selection;
}

void CSaveLoadScreen::ShowHighlight(std::int32_t selection) {
  CGameEngine& engine = game_.Engine();
  FreePartSlot(engine, kHighlightPart, 1);
  state.selection = selection;
  if (IsRow(selection)) {
    CreateImageSprite(engine, kHighlightPart, kPartsSlot, 0, 0, kRowWidth, kRowHeight, kRowX,
                      kRowTop + kRowPitch * selection, 0, 0, 5);
  } else if (IsTab(selection)) {
    const std::int32_t tab = selection - kFirstTabSelection;
    CreateImageSprite(engine, kHighlightPart, kPartsSlot, kSaveTabWidth * tab, 233, kSaveTabWidth, kSaveTabHeight,
                      kSaveTabLeft + kSaveTabWidth * tab, kSaveTabY, 0, 0, 5);
  } else if (selection >= kToLoadSelection && selection <= kBackSelection) {
    // The index order follows kToLoadSelection, kToSaveSelection and kBackSelection, cut from x
    // 104, 0 and 208 at y 282.
    static constexpr std::int32_t kSourceX[] = {104, 0, 208};
    static constexpr std::int32_t kX[] = {kSaveToLoadX, kSaveToSaveX, kSaveBackX};
    const std::int32_t i = selection - kToLoadSelection;
    CreateImageSprite(engine, kHighlightPart, kPartsSlot, kSourceX[i], 282, kSaveButtonWidth, kSaveButtonHeight, kX[i],
                      kSaveButtonY, 0, 0, 5);
  }
}

void CSaveLoadScreen::RunFrame() {
  std::uint32_t* words = game_.Engine().input.words.data();
  if (words[INPUT_A] != 0) {
    words[INPUT_A] = 0;
    // Right is cleared with A, as in the game menu, before the screen is left.
    words[INPUT_RIGHT] = 0;
    Leave();
    return;
  }
  const std::int32_t before = state.selection;
  std::int32_t next = before;
  if (words[INPUT_UP] != 0) {
    words[INPUT_UP] = 0;
    next = StepRow(-1);
  }
  if (words[INPUT_DOWN] != 0) {
    words[INPUT_DOWN] = 0;
    // StepRow starts from state.selection, not from next, so Down overrides Up when both arrive in
    // one frame.
    next = StepRow(1);
  }
  if (words[INPUT_TAP] != 0) next = TargetUnderStylus();
  if (next != before) ShowHighlight(next);
  if (TakeSecondTap(words, before, state.selection, kNoSaveSelection)) Confirm(state.selection);
}

void CSaveLoadScreen::Confirm(std::int32_t selection) {
  if (IsRow(selection)) {
    const int slot = kSaveRowsPerPage * state.page + selection;
    if (state.mode == 1) {
      // A successful load only clears the screen; Leave is not run, so the remembered scene and
      // window are not restored.
      if (game_.LoadGame(slot)) {
        // The loaded game takes over, its window and scene as saved.
        ClearScreen();
        return;
      }
    } else {
      game_.SaveGame(slot);
    }
    // Saved, or refused (each refusal says why on standard error): the page
    // shows what the files hold now.
    DrawPage(state.page);
    return;
  }
  if (IsTab(selection)) {
    DrawPage(selection - kFirstTabSelection);
  } else if (selection == kToLoadSelection || selection == kToSaveSelection) {
    // The switch flips the mode, reloads the background and redraws the same page, which also
    // drops the selection.
    state.mode = selection == kToLoadSelection ? 1 : 0;
    LoadBackground();
    DrawPage(state.page);
  } else if (selection == kBackSelection) {
    Leave();
  }
}

void CSaveLoadScreen::ClearScreen() {
  CGameEngine& engine = game_.Engine();
  FreePartRange(engine, kBackgroundPart, kLastScreenPart);
  // The picture range from the background through the last thumbnail also covers the parts sheet
  // and the text layer.
  FreePictureRange(engine, kScreenBaseSlot, kFirstThumbnailSlot + kSaveRowsPerPage - 1);
  game_.ReleaseSaveThumbnail();
  game_.SetSaveEntryEnabled(1);
}

void CSaveLoadScreen::Leave() {
  CGameEngine& engine = game_.Engine();
  ClearScreen();
  // The window comes back only if it was shown when Enter ran.
  RestoreWindowAfterScreen(engine, game_.Frames(), static_cast<int>(state.windowWasShown));
  game_.SetSceneState(state.returnState, state.returnSubState);
}
