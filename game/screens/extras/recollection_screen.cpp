/*
 * Shows the scene recollection. SetUp builds one character tab's grid from the global recollection
 * table, marking each cell absent, locked or unlocked by an interpreter variable. It stores the
 * unlocked names in the extras words. RunFrame first lets the shared extras opening run, then
 * dispatches on the sub-state. Choosing a cell moves from the cursor step to a one-second fade and
 * then to the start step, each setting the next sub-state. The start step either replays the
 * scene's script as a new game or, if the script cannot be read, comes back to this screen.
 */
#include "game/screens/extras/recollection_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/sjis_string.h"
#include "engine/runtime/engine_clock.h"
#include "engine/runtime/scene_state.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "engine/sprites/sprite_part.h"
#include "game/screens/extras/extras_frame.h"
#include "game/screens/extras/recollection_table.h"
#include "game/screens/screen_port.h"
#include "game/screens/screen_steps.h"
#include "game/script/script_interpreter.h"
#include "game/sound/sound_commands.h"
#include "game/sprites/sprite_making.h"
#include "host/base/diagnostics.h"

namespace {

constexpr int kCover = 1;  // part: the black fade
constexpr std::uint32_t kFadeMs = 1000;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

constexpr std::uint32_t kTabPositions = 16;  // 16..21
constexpr std::uint32_t kGallery = 22;       // 22..25: screen buttons 0..3
constexpr std::uint32_t kMusicRoom = 23;
constexpr std::uint32_t kOwnButton = 24;
constexpr std::uint32_t kReturnPosition = 25;
constexpr std::uint32_t kRingSize = 26;

enum RecollectionStep : std::uint32_t {
  RECOLLECTION_FADE = 20,
  RECOLLECTION_START = 21,
};

// The ring order fixes what a position means: grid cells from 0, character tabs from 16, then the
// four screen buttons from 22, matching the ranges Activate tests.
std::array<RingPosition, kRingSize> MakeRing() {
  std::array<RingPosition, kRingSize> ring{};
  for (std::uint32_t k = 0; k < kGridPositions; ++k) ring[k] = GridRingPosition(k);
  for (std::uint32_t i = 0; i < kCharacterTabs; ++i) ring[kTabPositions + i] = TabRingPosition(i);
  for (std::uint32_t b = 0; b < 4; ++b) ring[kGallery + b] = ButtonRingPosition(b, kScreenButtonSourceY);
  return ring;
}
const std::array<RingPosition, kRingSize> kRing = MakeRing();

// Copies at most kGalleryNameBytes - 1 bytes and always terminates, so a longer table name is cut
// short rather than running past the page's arrays.
void CopyName(char (&to)[kGalleryNameBytes], const char* from) {
  std::strncpy(to, from, kGalleryNameBytes - 1);
  to[kGalleryNameBytes - 1] = '\0';
}

}  // namespace

bool CRecollectionScreen::IsUnlocked(const char* variable) const {
  // The variable lists keep names of at most 31 bytes; Get says 0 for a
  // missing one, which locks the scene as a 0 does.
  return game_.Interpreter().GetVariable(variable) != 0;
}

void CRecollectionScreen::SetUp(std::uint32_t tab) {
  CGameEngine& engine = game_.Engine();
  // A tab at or past the tab count falls back to 0.
  if (tab >= kCharacterTabs) tab = 0;
  char portrait[40];
  // Tab 0 gives "chara_change_mem_chara01" and "scene_sum1-1".
  std::snprintf(portrait, sizeof portrait, "chara_change_mem_chara%02u", tab + 1);
  char thumbnails[40];
  std::snprintf(thumbnails, sizeof thumbnails, "scene_sum%u%s", tab + 1, "-1");
  BuildCharacterScreen(engine, kRecollectionBackground, portrait, thumbnails, tab);
  RecollectionPage& page = game_.Extras().recollection;
  // The reset clears the previous tab's flags and names before this tab's are filled in.
  page = RecollectionPage();
  page.entryCount = kGridPositions;
  for (std::uint32_t k = 0; k < kGridPositions; ++k) {
    // Cell k of tab t is identifier 16 x t + k: tab 1, cell 2 is 18.
    const std::int32_t identifier = static_cast<std::int32_t>(16 * tab + k);
    // The scan restarts at the front for each cell and stops at the first match or at the -1
    // terminator. For example, tab 0, cell 3 finds no 3, reaches the terminator and makes that
    // cell absent.
    const RecollectionRecord* record = gRecollectionTable;
    while (record->identifier != -1 && record->identifier != identifier) ++record;
    if (record->identifier == -1) {
      page.absent[k] = 1;
      continue;
    }
    // Consecutive records sharing the identifier are all checked, and an unlocked later one
    // overwrites an earlier one's names. A cell whose records are all locked stays present but
    // locked.
    for (; record->identifier == identifier; ++record) {
      if (!IsUnlocked(record->variable)) continue;
      CopyName(page.variables[k], record->variable);
      CopyName(page.scripts[k], record->script);
      page.unlocked[k] = 1;
    }
  }
  for (std::uint32_t k = 0; k < kGridPositions; ++k) {
    // Absent cells get no grid cell at all; present ones are drawn locked or unlocked.
    if (!page.absent[k]) PlaceGridCell(engine, k, page.unlocked[k] != 0);
  }
}

void CRecollectionScreen::RunFrame() {
  CGameEngine& engine = game_.Engine();
  ExtrasWords& words = game_.Extras();
  if (RunExtrasOpening(
          engine, [&] { SetUp(words.recollectionTab); }, words.recollectionCursor, words.recollectionNewCursor))
    return;
  switch (engine.subState) {
    case EXTRAS_CURSOR: RunCursor(); break;
    case RECOLLECTION_FADE: RunFade(); break;
    case RECOLLECTION_START: StartScene(); break;
    default: break;
  }
}

void CRecollectionScreen::RunCursor() {
  ExtrasWords& words = game_.Extras();
  std::array<bool, kRingSize> available{};
  // Only unlocked cells can be chosen, which excludes absent and locked cells alike, since both
  // leave unlocked at 0.
  for (std::uint32_t k = 0; k < kGridPositions; ++k) available[k] = words.recollection.unlocked[k] != 0;
  // The current tab is left out, since choosing it would only rebuild the same page.
  for (std::uint32_t i = 0; i < kCharacterTabs; ++i) available[kTabPositions + i] = i != words.recollectionTab;
  available[kGallery] = available[kMusicRoom] = available[kReturnPosition] = true;
  available[kOwnButton] = false;
  const std::uint32_t chosen = StepScreenCursor(game_.Engine(), words.recollectionCursor, words.recollectionNewCursor,
                                                kRing.data(), available.data(), kRingSize);
  if (chosen != kNoCursor) Activate(chosen);
}

void CRecollectionScreen::Activate(std::uint32_t position) {
  CGameEngine& engine = game_.Engine();
  ExtrasWords& words = game_.Extras();
  if (position < kGridPositions) {
    words.chosenScene = position;
    // The cover starts fully transparent, and the music is stopped with the same kFadeMs that the
    // cover takes to darken.
    CSpritePart* cover = CreateFullScreenColorSprite(engine, kCover, kBlack, 1);
    game_.Sound().StopMusic(kFadeMs);
    words.fadeStart = GetClockMs();
    if (cover != nullptr) cover->SetOpacity(0);
    // RunFade takes over from the next frame.
    engine.subState = RECOLLECTION_FADE;
    return;
  }
  if (position < kGallery) {
    // Position 18 selects tab 2. The cursor is reset because the positions now refer to the new
    // page.
    words.recollectionTab = position - kTabPositions;
    SetUp(words.recollectionTab);
    words.recollectionCursor = words.recollectionNewCursor = kNoCursor;
    return;
  }
  // The return position 25 goes to the title with TITLE_REENTRY; the own button 24 is never
  // available.
  const std::uint32_t state = position == kGallery     ? SCENE_CG_GALLERY
                              : position == kMusicRoom ? SCENE_MUSIC_ROOM
                                                       : SCENE_TITLE;
  game_.SetSceneState(state, state == SCENE_TITLE ? std::uint32_t{TITLE_REENTRY} : 0);
}

void CRecollectionScreen::RunFade() {
  CGameEngine& engine = game_.Engine();
  // Unsigned subtraction gives the right elapsed time even if the millisecond clock wraps during
  // the fade.
  const std::uint32_t elapsed = GetClockMs() - game_.Extras().fadeStart;
  if (elapsed < kFadeMs) {
    if (CSpritePart* cover = engine.sprites[kCover].get()) {
      // Opacity rises linearly: at 500 ms it is 500 x 256 / 1000 = 128. Elapsed is under 1000
      // here, so the product stays far from overflow.
      cover->SetOpacity(static_cast<std::int32_t>(std::min<std::uint32_t>(elapsed * 256 / kFadeMs, 256)));
    }
    return;
  }
  // Once the cover is opaque, every part, picture and playing sound is released, so the scene
  // starts with nothing on screen; StartScene runs on the next frame.
  FreeAllPartSlots(engine);
  engine.pictureSlots.FreeAllPictureSlots();
  if (engine.mixer) engine.mixer->StopAll();
  engine.subState = RECOLLECTION_START;
}

void CRecollectionScreen::StartScene() {
  const ExtrasWords& words = game_.Extras();
  char script[kGalleryNameBytes + 4];
  // The modulo keeps chosenScene inside the arrays. The buffer fits the longest stored name
  // (kGalleryNameBytes - 1 bytes), ".txt" and the terminator.
  std::snprintf(script, sizeof script, "%s.txt", words.recollection.scripts[words.chosenScene % kGridPositions]);
  std::vector<char> probe;
  // The script is read only to prove it can be; the bytes are discarded, and JumpToScript loads it
  // again by name.
  if (!game_.ReadScript(script, probe)) {
    // A scene that cannot be read ends as its Return would, so the player
    // is not left on a game with no script.
    DiagnosticLine("recollection: the scene \"%s\" cannot be read; back to the recollection screen", script);
    // ReturnToTitle runs first, and the scene state is then set back to the recollection, so this
    // screen rebuilds instead of the title.
    game_.ReturnToTitle();
    game_.SetSceneState(SCENE_RECOLLECTION, 0);
    game_.SetBackgroundColor(kWhite);
    return;
  }
  // The game state is reset before the jump, so the replay begins as a new game.
  game_.ResetForNewGame();
  game_.Interpreter().JumpToScript(script, "");
}
