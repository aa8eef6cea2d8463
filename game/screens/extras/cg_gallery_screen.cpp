/*
 * Runs the CG gallery of character tabs, pages of thumbnails, and buttons to the music room,
 * recollection and title screens. One ring of 30 cursor positions, built once, spans the grid
 * cells, tabs, pages and four buttons; RunCursor marks which are reachable each frame, and
 * Activate acts on the chosen one. SetUp rebuilds the screen for a tab and page and fills the
 * grid, testing each picture against the seen-pictures list. RunFrame hands SetUp and RunCursor to
 * the shared grid-screen frame.
 */
#include "game/screens/extras/cg_gallery_screen.h"

#include <array>
#include <cstdio>

#include "engine/runtime/scene_state.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "game/screens/extras/cg_gallery_table.h"
#include "game/screens/extras/extras_frame.h"
#include "game/screens/screen_port.h"
#include "game/screens/screen_steps.h"
#include "game/sprites/sprite_making.h"
#include "game/stores/seen_stores.h"

namespace {

constexpr std::uint32_t kTabPositions = 16;   // 16..21
constexpr std::uint32_t kPagePositions = 22;  // 22..25
// Position 26 is this screen's own button; RunCursor never marks it available.
constexpr std::uint32_t kOwnButton = 26;
constexpr std::uint32_t kMusicRoom = 27;
constexpr std::uint32_t kRecollection = 28;
constexpr std::uint32_t kReturnPosition = 29;
constexpr std::uint32_t kRingSize = 30;
constexpr std::uint32_t kMaxPages = 4;
constexpr int kPicturesSeenList = 0;

std::array<RingPosition, kRingSize> MakeRing() {
  std::array<RingPosition, kRingSize> ring{};
  // Grid cells take the ring positions below 16.
  for (std::uint32_t k = 0; k < kGridPositions; ++k) ring[k] = GridRingPosition(k);
  for (std::uint32_t i = 0; i < kCgGalleryTabs; ++i) ring[kTabPositions + i] = TabRingPosition(i);
  for (std::uint32_t p = 0; p < kMaxPages; ++p) ring[kPagePositions + p] = PageRingPosition(p);
  for (std::uint32_t b = 0; b < 4; ++b) ring[kOwnButton + b] = ButtonRingPosition(b, kScreenButtonSourceY);
  return ring;
}
// Built once at static initialisation and read by every RunCursor call.
const std::array<RingPosition, kRingSize> kRing = MakeRing();

}  // namespace

bool WasPictureShown(const CSeenStores& seen, const char* name) {
  char seenName[kGalleryNameBytes + 4];
  // The four extra bytes hold ".bmp"; snprintf cuts a longer name to fit.
  std::snprintf(seenName, sizeof seenName, "%s.bmp", name);
  // One walk of the list: with 4,096 names, reading them by index would take
  // a tab change far past a frame.
  return seen.HasSeenName(kPicturesSeenList, seenName);
}

void CCgGalleryScreen::SetUp(std::uint32_t tab, std::uint32_t page) {
  CGameEngine& engine = game_.Engine();
  ExtrasWords& words = game_.Extras();
  // An out-of-range tab falls back to 0 and an out-of-range page to 0, before any names are
  // formed.
  if (tab >= kCgGalleryTabs) tab = 0;
  const std::uint32_t pageCount = gCgGalleryPageCounts[tab];
  if (page >= pageCount) page = 0;
  words.gallery.pageCount = pageCount;
  char portrait[40];
  // Tab 2 page 0 gives "chara_change_pic_chara03" and "cg_sum3-1".
  std::snprintf(portrait, sizeof portrait, "chara_change_pic_chara%02u", tab + 1);
  char thumbnails[40];
  std::snprintf(thumbnails, sizeof thumbnails, "cg_sum%u-%u", tab + 1, page + 1);
  BuildCharacterScreen(engine, kGalleryBackground, portrait, thumbnails, tab);
  ShowPageControls(engine, pageCount, page);
  // Each tab's entries start 32 apart in the gallery table, so tab 2 begins at entry 64.
  FillExtrasGrid(engine, words.gallery, CgGalleryTable(), static_cast<std::int32_t>(32 * tab), page,
                 kCgGalleryPositions[tab][page],
                 [this](const char* picture) { return WasPictureShown(game_.Seen(), picture); });
}

void CCgGalleryScreen::RunFrame() {
  ExtrasWords& words = game_.Extras();
  RunGridScreenFrame(
      game_.Engine(), words, [&] { SetUp(words.category, words.page); }, [&] { RunCursor(); });
}

void CCgGalleryScreen::RunCursor() {
  ExtrasWords& words = game_.Extras();
  std::array<bool, kRingSize> available{};
  for (std::uint32_t k = 0; k < kGridPositions; ++k) available[k] = words.gallery.filled[k] != 0;
  // Only the other tabs and the other existing pages are reachable, so the current tab and page
  // cannot be chosen again.
  for (std::uint32_t i = 0; i < kCgGalleryTabs; ++i) available[kTabPositions + i] = i != words.category;
  for (std::uint32_t p = 0; p < kMaxPages; ++p) {
    available[kPagePositions + p] = p < words.gallery.pageCount && p != words.page;
  }
  // The music room, recollection and return buttons are always reachable.
  available[kMusicRoom] = available[kRecollection] = available[kReturnPosition] = true;
  const std::uint32_t chosen =
      StepScreenCursor(game_.Engine(), words.cursor, words.newCursor, kRing.data(), available.data(), kRingSize);
  if (chosen != kNoCursor) Activate(chosen);
}

void CCgGalleryScreen::Activate(std::uint32_t position) {
  CGameEngine& engine = game_.Engine();
  ExtrasWords& words = game_.Extras();
  if (position < kGridPositions) {
    // A grid cell opens the viewer on its first variant.
    words.viewedEntry = position;
    words.viewedVariant = 0;
    engine.subState = EXTRAS_VIEWER_LOAD;
    return;
  }
  if (position >= kMusicRoom) {
    const std::uint32_t state = position == kMusicRoom      ? SCENE_MUSIC_ROOM
                                : position == kRecollection ? SCENE_RECOLLECTION
                                                            : SCENE_TITLE;
    // The title screen is entered with TITLE_REENTRY as its sub-state; the other scenes start at
    // 0.
    game_.SetSceneState(state, state == SCENE_TITLE ? std::uint32_t{TITLE_REENTRY} : 0);
    return;
  }
  if (position < kPagePositions) {
    words.category = position - kTabPositions;
    // A new tab always starts on its first page.
    words.page = 0;
  } else {
    words.page = position - kPagePositions;
  }
  SetUp(words.category, words.page);
  // The cursor is reset after the rebuild, so no position stays selected on the new page.
  words.cursor = words.newCursor = kNoCursor;
}
