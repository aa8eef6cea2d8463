// The extra pictures screen and the extras frame it is built on.
#include "game/screens/extras/extra_pictures_screen.h"

#include "tests/game/screens/extras/extras_fixture.h"

namespace {

// Cursor position of the return button, the highest in the ring.
constexpr std::uint32_t kReturn = 21;

using ExtraPicturesTest = ExtrasTest;

TEST_F(ExtraPicturesTest, OpeningCoversTheScreenWithTheSnapshotUntilItsEffectEnds) {
  game->SetSceneState(SCENE_EXTRA_PICTURES, 0);
  // The virtual clock drives the opening effect, which is still running at 1300 and finished by
  // 1600.
  HostClockSetVirtualNow(1000);
  Frame();
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_OPENING));
  ASSERT_NE(Sprite(0), nullptr);
  EXPECT_EQ(Sprite(0)->priority, 0);
  EXPECT_TRUE(Sprite(0)->IsEffectRunning());
  ASSERT_NE(Sprite(10), nullptr);
  EXPECT_EQ(Sprite(10)->priority, 38);
  HostClockSetVirtualNow(1300);
  StepOpeningEffect();
  Frame();
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_OPENING));
  HostClockSetVirtualNow(1600);
  StepOpeningEffect();
  Frame();
  // Once the effect ends, the snapshot sprite and picture slot 0 are released and no cursor is
  // set.
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_CURSOR));
  EXPECT_EQ(Sprite(0), nullptr);
  EXPECT_FALSE(engine->pictureSlots.IsPictureSlotUsed(0));
  EXPECT_EQ(game->extras->cursor, kNoCursor);
}

TEST_F(ExtraPicturesTest, EachPageShowsItsPositionsFramesAndPageControls) {
  struct Case {
    std::uint32_t category, page, shownPage, positions;
    bool pageBar;
  };
  // Category 0 has 16 then 8 positions, category 1 has two pages of 16, and category 2 has one
  // page of 6. A single page shows no page bar (sprites 15 and 16).
  const Case kCases[] = {
      {0, 0, 0, 16, true}, {0, 1, 1, 8, true},  {1, 0, 0, 16, true},
      {1, 1, 1, 16, true}, {2, 0, 0, 6, false}, {2, 1, 0, 6, false},  // a page past the count is page 0
  };
  for (const Case& c : kCases) {
    game->extraPictures->SetUp(c.category, c.page);
    const GalleryPage& page = game->extras->gallery;
    EXPECT_EQ(page.entryCount, c.positions) << c.category << "/" << c.page;
    // Each shown position has sprites 64 + k, 80 + k and 96 + k, and positions past the count have
    // none.
    for (std::uint32_t k = 0; k < kGridPositions; ++k) {
      const bool shown = k < c.positions;
      EXPECT_EQ(page.filled[k], shown ? 1u : 0u) << k;
      EXPECT_EQ(Sprite(64 + static_cast<int>(k)) != nullptr, shown) << k;
      EXPECT_EQ(Sprite(80 + static_cast<int>(k)) != nullptr, shown) << k;
      EXPECT_EQ(Sprite(96 + static_cast<int>(k)) != nullptr, shown) << k;
    }
    EXPECT_EQ(Sprite(15) != nullptr, c.pageBar);
    ASSERT_EQ(Sprite(16) != nullptr, c.pageBar);
    if (c.pageBar) {
      EXPECT_EQ(Sprite(16)->priority, 35);
    }
  }
  game->extraPictures->SetUp(0, 0);
  // Position 3 holds four names, 1-04-01 to 1-04-04, the ones the viewer test steps through.
  EXPECT_STREQ(game->extras->gallery.names[3 * 16 + 3], "1-04-04");
  EXPECT_STREQ(game->extras->gallery.names[3 * 16 + 4], "");
}

TEST_F(ExtraPicturesTest, UpAndDownWalkTheRingSkippingWhatCannotTakeTheCursor) {
  struct Case {
    std::uint32_t category, page;
    std::size_t key;
    std::vector<std::uint32_t> cursors;
  };
  // Cells are 0–15, page buttons 16 + page, category buttons 18 + category, and return 21. The
  // current page's and category's buttons are skipped; for example, category 1 page 0 going up
  // passes 21, 20, 18, 17, 15.
  const Case kCases[] = {
      // Page 2 of category 0: eight cells, page button 0, categories 1 and 2, return.
      {0, 1, INPUT_DOWN, {0, 1, 2, 3, 4, 5, 6, 7, 16, 19, 20, 21, 0}},
      {0, 1, INPUT_UP, {21, 20, 19, 16, 7}},
      // One page: neither page button; the current category is skipped.
      {2, 0, INPUT_DOWN, {0, 1, 2, 3, 4, 5, 18, 19, 21, 0}},
      {1, 0, INPUT_UP, {21, 20, 18, 17, 15}},
  };
  for (const Case& c : kCases) {
    Open(c.category, c.page);
    for (const std::uint32_t expected : c.cursors) {
      Press(c.key);
      EXPECT_EQ(game->extras->cursor, expected) << c.category << "/" << c.page;
      // Sprite 9 marks the cursor and must follow it to every stop.
      ASSERT_NE(Sprite(9), nullptr);
    }
    EXPECT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_CURSOR));
  }
}

TEST_F(ExtraPicturesTest, ATapHighlightsAndASecondTapOnTheSamePositionActivates) {
  Open(0, 1);
  TapCell(2);
  EXPECT_EQ(game->extras->cursor, 2u);
  ASSERT_NE(Sprite(9), nullptr);
  // The highlight has priority 26 on a cell and 32 on a bottom button.
  EXPECT_EQ(Sprite(9)->priority, 26);
  TapCell(5);  // another cell moves the highlight
  EXPECT_EQ(game->extras->cursor, 5u);
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_CURSOR));
  // A tap on an empty cell clears the cursor and removes sprite 9.
  TapCell(12);  // beyond the page's eight cells: nothing there
  EXPECT_EQ(game->extras->cursor, kNoCursor);
  EXPECT_EQ(Sprite(9), nullptr);
  // The current category's button cannot take the cursor, so this tap leaves it cleared.
  TapDesign(384 + 52, 570);  // the current category's button
  EXPECT_EQ(game->extras->cursor, kNoCursor);
  TapDesign(384 + 104 + 52, 570);  // category 1
  EXPECT_EQ(game->extras->cursor, 19u);
  EXPECT_EQ(Sprite(9)->priority, 32);
  // The second tap on category 1 switches to its page 0 and clears the cursor.
  TapDesign(384 + 104 + 52, 570);
  EXPECT_EQ(game->extras->category, 1u);
  EXPECT_EQ(game->extras->page, 0u);
  EXPECT_EQ(game->extras->cursor, kNoCursor);
  EXPECT_EQ(game->extras->gallery.entryCount, 16u);
}

TEST_F(ExtraPicturesTest, ActivationWithoutACursorDoesNothing) {
  Open(0, 1);
  // With no cursor, C, RIGHT and a double tap on empty space change nothing.
  Press(INPUT_C);
  Press(INPUT_RIGHT);
  TapDesign(5, 5);
  TapDesign(5, 5);
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_CURSOR));
  EXPECT_EQ(game->extras->category, 0u);
  EXPECT_EQ(game->extras->page, 1u);
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_EXTRA_PICTURES));
}

TEST_F(ExtraPicturesTest, TheAKeyStaysOnTheGridAndReturnLeadsToTheTitlesReentry) {
  Open(0, 0);
  // A does not leave from the grid.
  Press(INPUT_A);
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_EXTRA_PICTURES));
  // Up from no cursor starts at the return button.
  Press(INPUT_UP);
  EXPECT_EQ(game->extras->cursor, kReturn);
  Press(INPUT_C);
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_TITLE));
  EXPECT_EQ(Sub(), 30u);
}

TEST_F(ExtraPicturesTest, TheViewerStepsThroughAPositionsPicturesThenBackToTheGrid) {
  Open(0, 0);
  // Each C shows the position's next picture in slot 6 until the fourth. The grid then returns
  // with the cursor still on 3.
  OpenCell(3);
  for (int picture = 1; picture <= 4; ++picture) {
    ASSERT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_VIEWER_SHOW)) << picture;
    ASSERT_NE(Sprite(6), nullptr);
    EXPECT_EQ(Sprite(6)->priority, 16);
    EXPECT_STREQ(engine->pictureSlots.Get(6)->name, ("1-04-0" + std::to_string(picture) + ".rbp").c_str());
    Press(INPUT_C);
    Frame();
  }
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_CURSOR));
  EXPECT_EQ(Sprite(6), nullptr);
  EXPECT_EQ(game->extras->cursor, 3u);
  // A closes at once.
  TapCell(3);
  // The cursor is still on 3, so this single tap counts as the second tap and opens the viewer.
  Frame();
  ASSERT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_VIEWER_SHOW));
  // A closes the viewer without stepping and frees slot 6.
  Press(INPUT_A);
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_CURSOR));
  EXPECT_EQ(Sprite(6), nullptr);
  EXPECT_FALSE(engine->pictureSlots.IsPictureSlotUsed(6));
}

TEST_F(ExtraPicturesTest, TheViewerSkipsAPictureTheArchivesDoNotHold) {
  Open(0, 0);
  OpenCell(1);
  ASSERT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_VIEWER_SHOW));
  EXPECT_STREQ(engine->pictureSlots.Get(6)->name, "1-02-01.rbp");
  // C steps from 1-02-01 straight to 1-02-03, and the picture then shown is 800 wide.
  Press(INPUT_C);
  Frame();
  ASSERT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_VIEWER_SHOW));
  ASSERT_NE(engine->pictureSlots.Get(6), nullptr);
  EXPECT_STREQ(engine->pictureSlots.Get(6)->name, "1-02-03.rbp");
  EXPECT_EQ(game->extras->pictureWidth, 800);
}

TEST_F(ExtraPicturesTest, AHeldKeyScrollsOnlyAPictureLargerThanTheScreen) {
  struct Case {
    std::uint32_t cell;
    std::int32_t leftmost;
  };
  // Cell 0's picture scrolls to x −800, while cell 2's fits the width and stays at 0.
  for (const Case& c : {Case{0, -800}, Case{2, 0}}) {
    Open(0, 0);
    OpenCell(c.cell);
    ASSERT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_VIEWER_SHOW));
    engine->input.words[INPUT_RIGHT] = 5;  // held
    // Held right moves 16 a frame: 49 frames give −784, and two more stop at −800.
    for (int frame = 1; frame <= 49; ++frame) Frame();
    EXPECT_EQ(game->extras->scrollX, c.leftmost == 0 ? 0 : -784);
    Frame();
    Frame();
    EXPECT_EQ(game->extras->scrollX, c.leftmost);
    engine->input.words[INPUT_RIGHT] = 0;
    // One frame of held left moves back 16, to −784.
    engine->input.words[INPUT_LEFT] = 5;
    Frame();
    EXPECT_EQ(game->extras->scrollX, c.leftmost == 0 ? 0 : -784);
    engine->input.words[INPUT_LEFT] = 0;
    engine->input.words[INPUT_DOWN] = 5;  // 600 high: no vertical scroll
    Frame();
    engine->input.words[INPUT_DOWN] = 0;
    EXPECT_EQ(game->extras->scrollY, 0);
    // A closes the viewer before the next case opens the grid again.
    Press(INPUT_A);
  }
}

TEST_F(ExtraPicturesTest, GridFillEndsAtAMissingIdentifierAndKeepsSixteenNamesAPosition) {
  // The table holds pointers into names, so names is complete before the first push and must
  // outlive the fill.
  std::vector<PictureRecord> table;
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("many-" + std::to_string(i));
  table.push_back({0, 0, "single"});
  for (const std::string& name : names) table.push_back({1, 0, name.c_str()});
  table.push_back({3, 0, "after-gap"});
  table.push_back({-1, 0, nullptr});
  auto page = std::make_unique<GalleryPage>();
  // The predicate rejects names starting with 's', and the fill stops at the first identifier
  // absent from the table.
  FillExtrasGrid(*engine, *page, table.data(), 0, 0, 16, [](const char* name) { return name[0] != 's'; });
  // Identifier 2 is missing, so only positions 0 and 1 count and after-gap is never reached.
  EXPECT_EQ(page->entryCount, 2u);
  // Position 0's only picture is rejected, so it stays unfilled with empty names.
  EXPECT_EQ(page->filled[0], 0u);
  EXPECT_STREQ(page->names[0], "");
  EXPECT_EQ(page->filled[1], 1u);
  // Position 1 keeps its first sixteen of twenty names, many-0 to many-15, in slots 16 to 31.
  EXPECT_STREQ(page->names[16 + 15], "many-15");
  EXPECT_STREQ(page->names[32], "");
  EXPECT_EQ(page->filled[2], 0u);
}

}  // namespace
