/*
 * Holds the machinery the extras grid screens share. RunGridScreenFrame drives the sub-state:
 * RunExtrasOpening builds the screen and fades a back-buffer snapshot away, and EXTRAS_CURSOR
 * hands over to the screen's cursor step. EXTRAS_VIEWER_LOAD and EXTRAS_VIEWER_SHOW then step
 * through one grid position's names in the full-size viewer. FillExtrasGrid writes the GalleryPage
 * that the cursor step reads for availability and the viewer reads for names. The remaining
 * helpers place sprites and build RingPosition entries in one design-point layout.
 */
#include "game/screens/extras/extras_frame.h"

#include <algorithm>
#include <cstring>

#include "engine/runtime/input_state.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "engine/sprites/sprite_part.h"
#include "game/sprites/sprite_making.h"

namespace {

constexpr int kSnapshot = 0;  // picture and part
constexpr int kViewer = 6;    // picture and part
constexpr int kPageBar = 15;
constexpr int kPageMark = 16;
constexpr int kPortrait = 11;  // part; picture slot 12
constexpr int kPortraitSheet = 12;
constexpr int kTabPart = 20;
constexpr int kThumbnailPart = 64;
constexpr int kLowerFramePart = 80;
constexpr int kUpperFramePart = 96;
constexpr std::int32_t kOpeningMs = 600;
constexpr std::int32_t kScrollStep = 16;

constexpr std::int32_t kCellW = 128;
constexpr std::int32_t kCellH = 95;
constexpr std::int32_t kThumbW = 120;
constexpr std::int32_t kThumbH = 90;
constexpr std::int32_t kFrameSourceX = 432;
constexpr std::int32_t kHighlightSourceX = 560;

std::int32_t Column(std::uint32_t k) { return static_cast<std::int32_t>(k % 4); }
std::int32_t Row(std::uint32_t k) { return static_cast<std::int32_t>(k / 4); }
// Cells are 131 apart across and 97 down from (16, 66), with thumbnails 4 right and 1 down inside
// them. Position 5 (column 1, row 1) has its cell at (147, 163) and its thumbnail at (151, 164).
std::int32_t CellX(std::uint32_t k) { return 16 + 131 * Column(k); }
std::int32_t CellY(std::uint32_t k) { return 66 + 97 * Row(k); }
std::int32_t ThumbX(std::uint32_t k) { return 20 + 131 * Column(k); }
std::int32_t ThumbY(std::uint32_t k) { return 67 + 97 * Row(k); }

// The first record of identifier, or null.
const PictureRecord* FindRecord(const PictureRecord* table, std::int32_t identifier) {
  // A linear scan that stops at the -1 terminator. As the table is ascending, the first match
  // starts the identifier's run of records.
  for (const PictureRecord* r = table; r->identifier != -1; ++r) {
    if (r->identifier == identifier) return r;
  }
  return nullptr;
}

void CloseViewedPicture(CGameEngine& engine) {
  FreePartSlot(engine, kViewer, 1);
  engine.pictureSlots.FreePictureSlot(kViewer);
}

}  // namespace

void StartExtrasOpening(CGameEngine& engine) {
  // Copies the back buffer as it stands into a design-sized picture in slot 0 and shows it full
  // screen with a 600 ms fade-out.
  engine.pictureSlots.CreateBlankPictureSlot(kSnapshot, kDesignWidth, kDesignHeight);
  if (CImage* snapshot = engine.pictureSlots.Get(kSnapshot)) snapshot->CopyFromPixels(engine.backBuffer->View());
  if (CSpritePart* part = CreateFullScreenSprite(engine, kSnapshot, kSnapshot, 0)) {
    part->StartEffect(kFadeOutEffect, kOpeningMs, 0, 0, 0);
  }
}

bool FinishExtrasOpening(CGameEngine& engine) {
  // The whole screen is invalidated on every call so each step of the fade is redrawn. A missing
  // part counts as a finished effect.
  engine.InvalidateDesignRect(0, 0, kDesignWidth, kDesignHeight);
  const CSpritePart* part = engine.sprites[kSnapshot].get();
  if (part != nullptr && part->IsEffectRunning()) return false;
  FreePartSlot(engine, kSnapshot, 1);
  engine.pictureSlots.FreePictureSlot(kSnapshot);
  return true;
}

void FillExtrasGrid(CGameEngine& engine, GalleryPage& page, const PictureRecord* table, std::int32_t base,
                    std::uint32_t pageIndex, std::uint32_t positions,
                    const std::function<bool(const char* name)>& available) {
  page.entryCount = 0;
  // Zeroing the names makes every slot not written an empty string, which LoadNextViewedPicture
  // takes as the end of a position's list; it also keeps the strncpy copies terminated.
  std::memset(page.filled, 0, sizeof page.filled);
  std::memset(page.names, 0, sizeof page.names);
  for (std::uint32_t k = 0; k < positions && k < kGridPositions; ++k) {
    const std::int32_t identifier = base + static_cast<std::int32_t>(16 * pageIndex + k);
    const PictureRecord* record = FindRecord(table, identifier);
    // A missing identifier ends the page: entryCount stays at the last position found plus one,
    // and later positions are not looked at.
    if (record == nullptr) break;
    page.entryCount = k + 1;
    std::uint32_t kept = 0;
    for (; record->identifier == identifier; ++record) {
      // Names past a position's sixteen would spill into the next position.
      if (kept == kNamesPerPosition || !available(record->name)) continue;
      char* slot = page.names[k * kNamesPerPosition + kept++];
      std::strncpy(slot, record->name, kGalleryNameBytes - 1);
      // A position whose names the rule all rejects still counts in entryCount and gets its
      // frames, but stays unfilled and gets no thumbnail.
      page.filled[k] = 1;
    }
  }
  for (std::uint32_t k = 0; k < page.entryCount; ++k) PlaceGridCell(engine, k, page.filled[k] != 0);
}

void PlaceGridCell(CGameEngine& engine, std::uint32_t k, bool filled) {
  const int part = static_cast<int>(k);
  CreateImageSprite(engine, kLowerFramePart + part, kExtrasPartsSheet, kFrameSourceX, kCellH, kCellW, kCellH, CellX(k),
                    CellY(k), 0, 0, 30);
  CreateImageSprite(engine, kUpperFramePart + part, kExtrasPartsSheet, kFrameSourceX, 0, kCellW, kCellH, CellX(k),
                    CellY(k), 0, 0, 29);
  if (!filled) return;
  // The page's thumbnail sheet is a 4 x 4 grid of 120 x 90 pictures in cell order, so position 5
  // is cut from (120, 90).
  CreateImageSprite(engine, kThumbnailPart + part, kExtrasThumbnails, kThumbW * Column(k), kThumbH * Row(k), kThumbW,
                    kThumbH, ThumbX(k), ThumbY(k), 0, 0, 28);
}

void DecodeExtrasScreensAhead(CGameEngine& engine) {
  for (const char* name : {kGalleryBackground, kMusicRoomBackground, kMusicRoomLabels, kRecollectionBackground}) {
    engine.pictureSlots.DecodeAhead(name);
  }
}

void BuildCharacterScreen(CGameEngine& engine, const char* background, const char* portrait, const char* thumbnails,
                          std::uint32_t tab) {
  FreeAllPartSlots(engine);
  engine.pictureSlots.FreeAllPictureSlots();
  engine.pictureSlots.LoadNeededPicture(kExtrasBackground, background, 0, "extras screen");
  CreateFullScreenSprite(engine, kExtrasBackground, kExtrasBackground, 38);
  engine.pictureSlots.LoadNeededPicture(kExtrasPartsSheet, "OMAKE_PARTS", 1, "extras screen");
  engine.pictureSlots.LoadNeededPicture(kPortraitSheet, portrait, 1, "extras screen");
  engine.pictureSlots.LoadNeededPicture(kExtrasThumbnails, thumbnails, 1, "extras screen");
  CreateImageSprite(engine, kPortrait, kPortraitSheet, 0, 0, 440, 544, 360, 0, 0, 0, 34);
  for (std::uint32_t i = 0; i < kCharacterTabs; ++i) {
    const std::int32_t x = static_cast<std::int32_t>(kExtrasTabWidth * i);
    // Tab art sits 72 apart in the parts sheet, with the selected version one tab height (85)
    // lower: tab 2 selected is cut from (144, 85) and drawn at (170, 457).
    CreateImageSprite(engine, kTabPart + static_cast<int>(i), kExtrasPartsSheet, x, i == tab ? kExtrasTabHeight : 0,
                      kExtrasTabWidth, kExtrasTabHeight, kExtrasTabX + x, kExtrasTabY, 0, 0, 32);
  }
  DecodeExtrasScreensAhead(engine);
}

RingPosition TabRingPosition(std::uint32_t i) {
  const std::int32_t x = static_cast<std::int32_t>(kExtrasTabWidth * i);
  // The highlight is the selected tab's art, drawn over the tab's own place.
  return {kExtrasTabX + x, kExtrasTabY,      kExtrasTabWidth, kExtrasTabHeight, x, kExtrasTabHeight,
          kExtrasTabWidth, kExtrasTabHeight, kExtrasTabX + x, kExtrasTabY,      30};
}

void ShowPageControls(CGameEngine& engine, std::uint32_t pageCount, std::uint32_t page) {
  if (pageCount <= 1) return;
  // The bar's art is chosen by page count, one 50-point strip per count: 2 pages cut from y 195, 4
  // pages from y 295.
  CreateImageSprite(engine, kPageBar, kExtrasPartsSheet, kFrameSourceX, 95 + 50 * static_cast<std::int32_t>(pageCount),
                    278, 49, 10, 550, 0, 0, 36);
  const std::int32_t p = static_cast<std::int32_t>(page);
  CreateImageSprite(engine, kPageMark, kExtrasPartsSheet, 40 * p, 394, 40, 50, 10 + 40 * p, 550, 0, 0, 35);
}

RingPosition GridRingPosition(std::uint32_t k) {
  // Taps hit the thumbnail rectangle, while the highlight is the 128 x 95 cell art cut at (560,
  // 95) and drawn over the whole cell.
  return {ThumbX(k), ThumbY(k), kThumbW, kThumbH, kHighlightSourceX, kCellH, kCellW, kCellH, CellX(k), CellY(k), 26};
}

RingPosition PageRingPosition(std::uint32_t p) {
  const std::int32_t i = static_cast<std::int32_t>(p);
  return {10 + 40 * i, 550, 40, 50, 40 * i, 394, 40, 50, 10 + 40 * i, 550, 33};
}

RingPosition ButtonRingPosition(std::uint32_t b, std::int32_t sourceY) {
  const std::int32_t i = static_cast<std::int32_t>(b);
  // Buttons sit side by side from x 384, so button 2 starts at 592. The art's column in the sheet
  // follows the same index, and its row comes from sourceY.
  const std::int32_t x = kExtrasButtonX + kExtrasButtonWidth * i;
  return {x,
          kExtrasButtonY,
          kExtrasButtonWidth,
          kExtrasButtonHeight,
          kExtrasButtonWidth * i,
          sourceY,
          kExtrasButtonWidth,
          kExtrasButtonHeight,
          x,
          kExtrasButtonY,
          32};
}

std::uint32_t LoadNextViewedPicture(CGameEngine& engine, ExtrasWords& words) {
  CloseViewedPicture(engine);
  // A name that cannot be found is skipped; the viewer stops at the first
  // empty name or after a position's sixteenth.
  while (words.viewedVariant < kNamesPerPosition) {
    const char* name = words.gallery.names[words.viewedEntry * kNamesPerPosition + words.viewedVariant];
    if (name[0] == '\0') break;
    // The index moves on before loading, so a name that fails to load is not retried and the next
    // call starts at the following name.
    ++words.viewedVariant;
    if (engine.pictureSlots.LoadPictureSlot(kViewer, name, 0, nullptr, nullptr) < 0) continue;
    const CImage* picture = engine.pictureSlots.Get(kViewer);
    words.pictureWidth = picture != nullptr ? picture->designWidth : 0;
    words.pictureHeight = picture != nullptr ? picture->designHeight : 0;
    words.scrollX = words.scrollY = 0;
    CreateImageSprite(engine, kViewer, kViewer, 0, 0, words.pictureWidth, words.pictureHeight, 0, 0, 0, 0, 16);
    return EXTRAS_VIEWER_SHOW;
  }
  // With no name left, the viewer ends and the screen's cursor step resumes.
  return EXTRAS_CURSOR;
}

std::uint32_t RunPictureViewer(CGameEngine& engine, ExtrasWords& words) {
  std::uint32_t* input = engine.input.words.data();
  // Tap or C goes to the position's next name through EXTRAS_VIEWER_LOAD, which closes this
  // picture first. A closes it at once.
  if (input[INPUT_TAP] == 1 || input[INPUT_C] == 1) {
    input[INPUT_TAP] = 0;
    input[INPUT_C] = 0;
    return EXTRAS_VIEWER_LOAD;
  }
  if (input[INPUT_A] == 1) {
    input[INPUT_A] = 0;
    CloseViewedPicture(engine);
    return EXTRAS_CURSOR;
  }
  const std::int32_t oldX = words.scrollX;
  const std::int32_t oldY = words.scrollY;
  // Scrolling applies only along an axis where the picture is larger than the screen. The offset
  // stays between design size minus picture size and 0, so Right moves the picture left 16 at a
  // time until its right edge meets the screen's. Direction words act on any nonzero value, not
  // only the 1 the other keys test.
  if (words.pictureWidth > kDesignWidth) {
    if (input[INPUT_RIGHT] != 0)
      words.scrollX = std::max(words.scrollX - kScrollStep, kDesignWidth - words.pictureWidth);
    if (input[INPUT_LEFT] != 0) words.scrollX = std::min(words.scrollX + kScrollStep, 0);
  }
  if (words.pictureHeight > kDesignHeight) {
    if (input[INPUT_DOWN] != 0)
      words.scrollY = std::max(words.scrollY - kScrollStep, kDesignHeight - words.pictureHeight);
    if (input[INPUT_UP] != 0) words.scrollY = std::min(words.scrollY + kScrollStep, 0);
  }
  if (words.scrollX != oldX || words.scrollY != oldY) {
    if (CSpritePart* part = engine.sprites[kViewer].get()) part->SetPosition(words.scrollX, words.scrollY);
  }
  return EXTRAS_VIEWER_SHOW;
}

bool RunExtrasOpening(CGameEngine& engine, const std::function<void()>& build, std::uint32_t& cursor,
                      std::uint32_t& newCursor) {
  if (engine.subState == EXTRAS_BUILD) {
    build();
    engine.subState = EXTRAS_OPENING;
    // The new screen starts with no cursor, so the first Up or Down starts from an end of the
    // ring.
    cursor = newCursor = kNoCursor;
    StartExtrasOpening(engine);
    return true;
  }
  if (engine.subState == EXTRAS_OPENING) {
    if (FinishExtrasOpening(engine)) engine.subState = EXTRAS_CURSOR;
    return true;
  }
  return false;
}

void RunGridScreenFrame(CGameEngine& engine, ExtrasWords& words, const std::function<void()>& build,
                        const std::function<void()>& runCursor) {
  if (RunExtrasOpening(engine, build, words.cursor, words.newCursor)) return;
  switch (engine.subState) {
    case EXTRAS_CURSOR: runCursor(); break;
    case EXTRAS_VIEWER_LOAD: engine.subState = LoadNextViewedPicture(engine, words); break;
    case EXTRAS_VIEWER_SHOW: engine.subState = RunPictureViewer(engine, words); break;
    default: break;
  }
}
