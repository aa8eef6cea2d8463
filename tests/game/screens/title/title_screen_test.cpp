// The title screen over the virtual clock, with input words set directly,
// and the scene dispatcher that runs it.
#include "game/screens/title/title_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/pictures/rbp_format.h"
#include "engine/runtime/engine_clock.h"
#include "engine/runtime/input_state.h"
#include "engine/shell/picture_part_slots.h"
#include "game/game.h"
#include "game/screens/screen_steps.h"
#include "host/time/time_api.h"
#include "tests/support/archive_game_fixture.h"
#include "tests/support/flat_rbp.h"

namespace {

class TitleTest : public ArchiveGameTest {
 protected:
  void SetUp() override {
    ArchiveGameTest::SetUp();
    UsePictures({
        {"brand_BG.rbp", GreyRbp(640, 480, 800, 600), true},
        {"start_base_A.rbp", GreyRbp(640, 480, 800, 600), true},
        {"start_base_B.rbp", GreyRbp(640, 480, 800, 600), true},
        {"start_base_C.rbp", GreyRbp(640, 480, 800, 600), true},
        {"TITLE_PARTS.rbp", GreyRbp(1069, 577, 1336, 721), true},
    });
    UseScripts({{"main.txt", "<Mov g_started,7>[wait]<TW 100000>"}});
  }

  // Pins the virtual clock, so fade opacities follow the given milliseconds.
  void At(std::uint32_t ms) { HostClockSetVirtualNow(ms); }
  // Unlike TapRow, takes screen coordinates directly, not design ones.
  void Tap(std::int32_t screenX, std::int32_t screenY) {
    engine->input[INPUT_STYLUS_X] = static_cast<std::uint32_t>(screenX);
    engine->input[INPUT_STYLUS_Y] = static_cast<std::uint32_t>(screenY);
    engine->input[INPUT_TAP] = 1;
  }
  // A tap on menu row item (design x 100, 15 px into the row).
  void TapRow(std::uint32_t item) { Tap(80, (300 + 31 * static_cast<std::int32_t>(item) + 15) * 480 / 600); }
  // From the set-up step to the menu, in the variant the globals give.
  void EnterMenu() {
    // The first frame sets up the title and starts the white fade; a tap on the next frame ends
    // the fade at once, and clearing the tap keeps it from reaching the menu.
    engine->subState = TITLE_SET_UP;
    Frame();
    engine->input[INPUT_TAP] = 1;
    Frame();
    engine->input[INPUT_TAP] = 0;
    ASSERT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_MENU));
  }
  void SetGlobals(std::int32_t clear, std::uint32_t endings) {
    ScriptVariables& v = game->Interpreter().Variables();
    v.Set("g_clear_flg", clear);
    const char* names[] = {"g_EDY", "g_EDR", "g_EDM", "g_EDSH", "g_EDSS"};
    // Bit n of endings sets the n-th of the five ending globals to 0 or 1.
    for (int bit = 0; bit < 5; ++bit) v.Set(names[bit], (endings >> bit) & 1);
  }
};

TEST_F(TitleTest, LogoFadesInHoldsThenTheMovieStepSetsUpTheTitle) {
  Frame();
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_LOGO_FADE_IN));
  EXPECT_EQ(engine->backgroundColor, 0x00FFFFFFu);
  ASSERT_NE(Sprite(10), nullptr);
  EXPECT_EQ(Sprite(10)->priority, 40);
  // Opacity runs as ms × 256 / 1000, truncated: 250 gives 64 and 999 gives 255.
  const std::pair<std::uint32_t, std::int32_t> kFade[] = {{0, 0}, {250, 64}, {500, 128}, {999, 255}};
  for (const auto& [ms, opacity] : kFade) {
    At(ms);
    Frame();
    EXPECT_EQ(Sprite(10)->node.opacity, opacity) << ms;
  }
  // At 1000 ms the logo is fully opaque at 256, and it holds until 2000 ms.
  At(1000);
  Frame();
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_LOGO_HOLD));
  EXPECT_EQ(Sprite(10)->node.opacity, 256);
  At(1999);
  Frame();
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_LOGO_HOLD));
  At(2000);
  Frame();
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_MOVIE));
  Frame();  // no opening movie in the data: straight on
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_SET_UP));
  Frame();
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_WHITE_FADE));
  EXPECT_EQ(engine->backgroundColor, 0u);
  ASSERT_NE(Sprite(1), nullptr);
  EXPECT_EQ(Sprite(1)->node.opacity, 256);
  // The white cover fades over 1000 ms from 2000 ms: 128 half way, gone at 3000.
  At(2500);
  Frame();
  EXPECT_EQ(Sprite(1)->node.opacity, 128);
  At(3000);
  Frame();
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_MENU));
  EXPECT_EQ(Sprite(1), nullptr);
}

// C skips from the fade straight to the movie step; the logo is set to full opacity and the input
// is cleared.
TEST_F(TitleTest, ATapDuringTheLogoSkipsToTheMovieAndIsConsumed) {
  Frame();
  At(300);
  engine->input[INPUT_C] = 1;
  Frame();
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_MOVIE));
  EXPECT_EQ(engine->input[INPUT_C], 0u);
  EXPECT_EQ(Sprite(10)->node.opacity, 256);
}

// Variant 2 needs all five endings (0x1F) whatever the clear flag, and adds a seventh item;
// variant 1 needs the clear flag without all the endings; anything else is variant 0. Ending parts
// 15 to 19 follow endings bits 0 to 4 and show only in variant 1, so 0x05 gives 15 and 17.
TEST_F(TitleTest, VariantComesFromTheClearFlagAndTheFiveEndings) {
  const struct {
    std::int32_t clear;
    std::uint32_t endings;
    std::uint32_t variant;
    std::uint32_t items;
    std::vector<int> endingParts;
  } kCases[] = {
      {0, 0x00, 0, 6, {}},
      {0, 0x05, 0, 6, {}},
      {1, 0x00, 1, 6, {}},
      {1, 0x05, 1, 6, {15, 17}},
      {1, 0x1E, 1, 6, {16, 17, 18, 19}},
      {0, 0x1F, 2, 7, {}},
      {1, 0x1F, 2, 7, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.endings);
    SCOPED_TRACE(c.clear);
    SetGlobals(c.clear, c.endings);
    EnterMenu();
    EXPECT_EQ(game->title->variant, c.variant);
    EXPECT_EQ(game->title->itemCount, c.items);
    std::vector<int> parts;
    for (int k = 15; k <= 19; ++k) {
      if (Sprite(k) != nullptr) parts.push_back(k);
    }
    EXPECT_EQ(parts, c.endingParts);
    if (!c.endingParts.empty() && c.endingParts[0] == 15) {
      // Part 15 sits at design x 264, drawn at priority 40.
      EXPECT_EQ(Sprite(15)->designX1000, 264000);
      EXPECT_EQ(Sprite(15)->priority, 40);
    }
  }
}

TEST_F(TitleTest, TheMovieStepQueuesTheVariantsMenuPicturesToDecodeWhileTheMovieShows) {
  CPictureSlots& pictures = engine->pictureSlots;
  std::string archive;
  ASSERT_EQ(pictures.FindPictureArchive("TITLE_PARTS.rbp", &archive), 0);
  // Asks the picture cache whether it holds a name under the archive that TITLE_PARTS.rbp was
  // found in.
  const auto held = [&](const char* name) { return pictures.Cache().Holds(archive, name) != 0; };
  // In order of the variants: each movie step adds its own base picture only.
  const struct {
    std::int32_t clear;
    std::uint32_t endings;
    const char* base;
    const char* notYet;
    int decoded;  // the parts sheet only the first time
  } kCases[] = {{0, 0x00, "start_base_A.rbp", "start_base_B.rbp", 2},
                {1, 0x00, "start_base_B.rbp", "start_base_C.rbp", 1},
                {0, 0x1F, "start_base_C.rbp", nullptr, 1}};
  // The cache carries over from case to case, so the parts sheet is decoded with the first base,
  // making two steps, and later cases decode only their own base.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.base);
    SetGlobals(c.clear, c.endings);
    engine->subState = TITLE_MOVIE;
    Frame();
    EXPECT_FALSE(held(c.base));
    int decoded = 0;
    while (pictures.DecodeAheadStep()) ++decoded;
    EXPECT_EQ(decoded, c.decoded);
    EXPECT_TRUE(held(c.base));
    EXPECT_TRUE(held("TITLE_PARTS.rbp"));
    if (c.notYet != nullptr) {
      EXPECT_FALSE(held(c.notYet));
    }
  }
}

// Variant 0 has no gallery item, so the walk jumps from 3 to 5; from no highlight, Down starts at
// 0 and Up at the last item, and both wrap. The highlight bar, part 5, sits at design y 298 + 31 ×
// item.
TEST_F(TitleTest, KeysWalkTheMenuAndVariantZeroSkipsTheGallery) {
  const struct {
    std::uint32_t variant;  // 0: no globals; 2: all endings
    InputWord key;
    std::vector<std::uint32_t> walk;
  } kCases[] = {
      {0, INPUT_DOWN, {0, 1, 2, 3, 5, 0}},
      {0, INPUT_UP, {5, 3, 2, 1, 0, 5}},
      {2, INPUT_DOWN, {0, 1, 2, 3, 4, 5, 6, 0}},
      {2, INPUT_UP, {6, 5, 4, 3, 2, 1, 0, 6}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.variant);
    SetGlobals(0, c.variant == 2 ? 0x1F : 0);
    EnterMenu();
    for (std::uint32_t expected : c.walk) {
      engine->input[c.key] = 1;
      Frame();
      // Each key is consumed in the frame that moves the highlight.
      EXPECT_EQ(engine->input[c.key], 0u);
      EXPECT_EQ(game->title->highlighted, expected);
      ASSERT_NE(Sprite(5), nullptr);
      EXPECT_EQ(Sprite(5)->designY1000, static_cast<std::int32_t>((298 + 31 * expected) * 1000));
    }
  }
}

TEST_F(TitleTest, TapsHighlightFirstAndRunOnTheSecond) {
  EnterMenu();
  TapRow(4);  // the gallery row of variant 0 highlights nothing
  Frame();
  // A tap on no target leaves no highlight and no bar.
  EXPECT_EQ(game->title->highlighted, kTitleNoItem);
  EXPECT_EQ(Sprite(5), nullptr);
  TapRow(1);
  Frame();
  EXPECT_EQ(game->title->highlighted, 1u);
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_TITLE));
  // The first tap is consumed after highlighting, so the scene stays on the title.
  EXPECT_EQ(engine->input[INPUT_TAP], 0u);
  TapRow(1);
  Frame();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_SAVE_LOAD));
  // The save/load screen runs until cancelled, then the title menu is back.
  Frame();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_SAVE_LOAD));
  // A cancels the save/load screen, which hands control back to the title menu step.
  engine->input.words[INPUT_A] = 1;
  Frame();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_TITLE));
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_MENU));
}

TEST_F(TitleTest, RowsShareTheirBoundaryPixelAndTheFirstRowWins) {
  EnterMenu();
  // Design y 331 is the bottom edge of row 0 and the top of row 1; screen
  // y 265 maps back into both when scaled.
  Tap(80, 331 * 480 / 600);
  Frame();
  EXPECT_EQ(game->title->highlighted, 0u);
}

TEST_F(TitleTest, QuickLoadWithoutAQuickSaveDoesNothing) {
  EnterMenu();
  // Three Downs from no highlight walk to items 0, 1 and 2; item 2 is quick load.
  engine->input[INPUT_DOWN] = 1;
  Frame();
  engine->input[INPUT_DOWN] = 1;
  Frame();
  engine->input[INPUT_DOWN] = 1;
  Frame();
  ASSERT_EQ(game->title->highlighted, 2u);
  // With no quick save to load, C records the choice in chosen and leaves the menu step and the
  // scene as they were.
  engine->input[INPUT_C] = 1;
  Frame();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_TITLE));
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_MENU));
  EXPECT_EQ(game->title->chosen, 2u);
}

TEST_F(TitleTest, ExitSetsTheClosingStateInTheSameFrame) {
  EnterMenu();
  engine->input[INPUT_UP] = 1;  // from no item up to the last: exit in variant 0
  Frame();
  ASSERT_EQ(game->title->highlighted, 5u);
  // Right counts as an advance input, so on the already highlighted exit it runs at once.
  engine->input[INPUT_RIGHT] = 1;
  Frame();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_QUIT));
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(SCENE_QUIT));
  Frame();  // nothing runs any more
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_QUIT));
}

TEST_F(TitleTest, NewGameFadesToBlackThenStartsTheFirstScript) {
  EnterMenu();
  // The black fade is timed from the clock at the second tap, here 10000 ms.
  At(10000);
  TapRow(0);
  Frame();
  TapRow(0);
  Frame();
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_NEW_GAME_FADE));
  ASSERT_NE(Sprite(1), nullptr);
  // Half way through the 1000 ms black fade the cover is at 128, and the scene is still the title.
  At(10500);
  Frame();
  EXPECT_EQ(Sprite(1)->node.opacity, 128);
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_TITLE));
  At(11000);
  Frame();
  // When the fade ends, the cover part and picture slot 10 are freed; the scene switches to the
  // game on the next frame, and the script runs on the one after.
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_START_GAME));
  EXPECT_EQ(Sprite(1), nullptr);
  EXPECT_FALSE(engine->pictureSlots.IsPictureSlotUsed(10));
  Frame();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_GAME));
  Frame();
  EXPECT_EQ(game->Interpreter().GetVariable("g_started"), 7);
}

// Each listed scene with sub-step 7, including the unknown 98 and 12345, runs its screen or
// nothing and keeps both its scene and sub-step as they were.
TEST_F(TitleTest, DispatcherRunsEachStatesScreenOrNothing) {
  const struct {
    std::uint32_t state;
    std::uint32_t stateAfter;
    std::uint32_t subAfter;
  } kCases[] = {
      {SCENE_GAME_MENU, SCENE_GAME_MENU, 7},
      {SCENE_SAVE_LOAD, SCENE_SAVE_LOAD, 7},
      {SCENE_SYSTEM, SCENE_SYSTEM, 7},
      {SCENE_BACKLOG, SCENE_BACKLOG, 7},
      {98, 98, 7},
      // The extras screens run; an unknown step of theirs does nothing.
      {SCENE_EXTRA_PICTURES, SCENE_EXTRA_PICTURES, 7},
      {SCENE_CG_GALLERY, SCENE_CG_GALLERY, 7},
      {SCENE_MUSIC_ROOM, SCENE_MUSIC_ROOM, 7},
      {SCENE_RECOLLECTION, SCENE_RECOLLECTION, 7},
      {SCENE_QUIT, SCENE_QUIT, 7},
      {12345, 12345, 7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.state);
    engine->sceneState = c.state;
    engine->subState = 7;
    Frame();
    EXPECT_EQ(engine->sceneState, c.stateAfter);
    EXPECT_EQ(Sub(), c.subAfter);
  }
  // The title's own screen and the game's script.
  engine->sceneState = SCENE_TITLE;
  // Re-entry sends the title back to its set-up step, and StartNewGame followed by one frame runs
  // main.txt.
  engine->subState = TITLE_REENTRY;
  Frame();
  EXPECT_EQ(Sub(), static_cast<std::uint32_t>(TITLE_SET_UP));
  game->StartNewGame();
  Frame();
  EXPECT_EQ(game->Interpreter().GetVariable("g_started"), 7);
}

}  // namespace
