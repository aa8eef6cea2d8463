/*
 * Runs the extra illustrations screen: a 22-position ring of sixteen grid cells, two page buttons,
 * three category buttons and a return button. SetUp rebuilds the page from gExtraPictureTable with
 * every name accepted, and RunCursor marks which positions can take the cursor. Activate opens the
 * viewer, leaves for the title, or switches page or category. The category and page live in the
 * shared ExtrasWords, so every rebuild starts from them.
 */
#include "game/screens/extras/extra_pictures_screen.h"

#include <array>
#include <cstdio>

#include "engine/runtime/scene_state.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "game/screens/extras/extra_picture_table.h"
#include "game/screens/extras/extras_frame.h"
#include "game/screens/screen_port.h"
#include "game/screens/screen_steps.h"
#include "game/sound/sound_commands.h"
#include "game/sprites/sprite_making.h"

namespace {

constexpr std::uint32_t kPagePositions = 16;      // 16, 17: page buttons 0, 1
constexpr std::uint32_t kCategoryPositions = 18;  // 18..20
constexpr std::uint32_t kReturnPosition = 21;
constexpr std::uint32_t kRingSize = 22;
constexpr std::uint32_t kReturnButton = 3;

struct Category {
  const char* background;
  std::uint32_t positions[2];  // per page
};
constexpr Category kCategories[kExtraPictureCategories] = {
    {"base_ex_ED", {16, 8}},
    {"base_ex_LA", {16, 16}},
    {"base_ex_Etc", {6, 0}},
};

std::array<RingPosition, kRingSize> MakeRing() {
  std::array<RingPosition, kRingSize> ring{};
  for (std::uint32_t k = 0; k < kGridPositions; ++k) ring[k] = GridRingPosition(k);
  for (std::uint32_t p = 0; p < 2; ++p) ring[kPagePositions + p] = PageRingPosition(p);
  for (std::uint32_t c = 0; c < kExtraPictureCategories; ++c) {
    ring[kCategoryPositions + c] = ButtonRingPosition(c, kCategoryButtonSourceY);
  }
  // The return button is button 3, so it sits at x 696, right of the category buttons at 384, 488
  // and 592.
  ring[kReturnPosition] = ButtonRingPosition(kReturnButton, kScreenButtonSourceY);
  return ring;
}
const std::array<RingPosition, kRingSize> kRing = MakeRing();

}  // namespace

void CExtraPicturesScreen::SetUp(std::uint32_t category, std::uint32_t page) {
  CGameEngine& engine = game_.Engine();
  ExtrasWords& words = game_.Extras();
  FreeAllPartSlots(engine);
  engine.pictureSlots.FreeAllPictureSlots();
  // Out-of-range values fall back to the first category or page instead of indexing past the
  // tables.
  if (category >= kExtraPictureCategories) category = 0;
  const std::uint32_t pageCount = gExtraPicturePageCounts[category];
  if (page >= pageCount) page = 0;
  words.gallery.pageCount = pageCount;
  const Category& shown = kCategories[category];
  engine.pictureSlots.LoadNeededPicture(kExtrasBackground, shown.background, 0, "extra pictures");
  CreateFullScreenSprite(engine, kExtrasBackground, kExtrasBackground, 38);
  engine.pictureSlots.LoadNeededPicture(kExtrasPartsSheet, "OMAKE_PARTS", 1, "extra pictures");
  char sheet[32];
  // Sheet names count from 1: category 1, page 0 loads "extra_sum2-1".
  std::snprintf(sheet, sizeof sheet, "extra_sum%u-%u", category + 1, page + 1);
  engine.pictureSlots.LoadNeededPicture(kExtrasThumbnails, sheet, 1, "extra pictures");
  ShowPageControls(engine, pageCount, page);
  // Identifiers start at 32 per category, so category 1, page 1, position 3 looks up 51. Every
  // name is accepted, so each position with a record gets a thumbnail.
  FillExtrasGrid(engine, words.gallery, gExtraPictureTable, static_cast<std::int32_t>(32 * category), page,
                 shown.positions[page], [](const char*) { return true; });
}

void CExtraPicturesScreen::RunFrame() {
  ExtrasWords& words = game_.Extras();
  RunGridScreenFrame(
      game_.Engine(), words,
      [&] {
        // The build runs only in sub-state EXTRAS_BUILD, so the music starts on entering the
        // screen, not on a page or category change.
        game_.Sound().PlayMusic("20", 0, 1);
        SetUp(words.category, words.page);
      },
      [&] { RunCursor(); });
}

void CExtraPicturesScreen::RunCursor() {
  ExtrasWords& words = game_.Extras();
  std::array<bool, kRingSize> available{};
  for (std::uint32_t k = 0; k < kGridPositions; ++k) available[k] = words.gallery.filled[k] != 0;
  for (std::uint32_t p = 0; p < 2; ++p) {
    // A page button takes the cursor only if that page exists and is not the one shown, so on the
    // one-page category neither does.
    available[kPagePositions + p] = p < words.gallery.pageCount && p != words.page;
  }
  for (std::uint32_t c = 0; c < kExtraPictureCategories; ++c) {
    available[kCategoryPositions + c] = c != words.category;
  }
  available[kReturnPosition] = true;
  const std::uint32_t chosen =
      StepScreenCursor(game_.Engine(), words.cursor, words.newCursor, kRing.data(), available.data(), kRingSize);
  if (chosen != kNoCursor) Activate(chosen);
}

void CExtraPicturesScreen::Activate(std::uint32_t position) {
  CGameEngine& engine = game_.Engine();
  ExtrasWords& words = game_.Extras();
  if (position < kGridPositions) {
    words.viewedEntry = position;
    words.viewedVariant = 0;
    engine.subState = EXTRAS_VIEWER_LOAD;
    return;
  }
  if (position == kReturnPosition) {
    game_.SetSceneState(SCENE_TITLE, TITLE_REENTRY);
    return;
  }
  // Positions 16 and 17 are the page buttons and 18 to 20 the categories. A new category always
  // opens at its first page.
  if (position < kCategoryPositions) {
    words.page = position - kPagePositions;
  } else {
    words.category = position - kCategoryPositions;
    words.page = 0;
  }
  SetUp(words.category, words.page);
  // SetUp runs here without the opening effect. Both cursor words go to kNoCursor, so the next
  // step starts from no position on the rebuilt page.
  words.cursor = words.newCursor = kNoCursor;
}
