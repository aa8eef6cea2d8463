// A script's pages, waits and choices played through the game object and
// the interpreter, driven by scripted taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/display/dirty_rect_list.h"
#include "engine/pictures/rbp_format.h"
#include "engine/runtime/input_state.h"
#include "engine/shell/back_buffer.h"
#include "engine/text/message_font.h"
#include "engine/text/message_window.h"
#include "game/game.h"
#include "game/screens/choices/choice_screen.h"
#include "tests/support/engine_archives.h"
#include "tests/support/flat_rbp.h"
#include "tests/support/text_game_fixture.h"

namespace {

constexpr std::uint16_t kBackground = 0x52AA;
// Pure red in RGB565, distinct from kBackground so that a covered pixel can be told from an
// untouched one.
constexpr std::uint16_t kPureRed = 0xF800;

class MessagePlayTest : public TextGameTest {
 protected:
  void SetUp() override {
    TextGameTest::SetUp();
    // Gives the choice screen its base picture, and sizes the dirty list to the 640 x 480 screen.
    UsePictureArchive(engine, dir, {{"SELECT_BASE.rbp", FlatRbp(800, 271, 0x40, 0x40, 0x40, 0, 0), true}});
    engine.dirtyList->SetSize(640, 480);
    engine.options[MESSAGE_SPEED] = 0;
  }
  void Start(const std::string& script) {
    UseScriptArchive(engine, dir, {{"main.txt", script}});
    // Saves go under the temporary directory.
    engine.saveFolder = dir.EnginePath("");
    game.StartNewGame();
  }
  // Frames until the interpreter stands at the named tag.
  bool RunUntilTag(const char* name) {
    // The tag only counts once the interpreter is waiting at it, with frames left to wait. After
    // 50 frames the result is false, so a missing tag fails the test instead of hanging.
    for (int frame = 0; frame < 50; ++frame) {
      if (game.Interpreter().Command().name == std::string(name) && game.Interpreter().StepFrames() > 0) return true;
      game.RunSceneFrame(engine);
    }
    return false;
  }
};

TEST_F(MessagePlayTest, RedTextIsTypedInPureRed) {
  Start(
      "<WinFontColor 255,0,0>\x81\x79\x83\x67\x83\x6F\x83\x8B\x81\x7A\x82\xA0"
      "a<KW><TW 9999>");
  ASSERT_TRUE(RunUntilTag("KW"));
  CMessageWindow& window = *engine.messageWindow;
  // The bracketed speaker is taken out of the typed text, which leaves one cell for each of the
  // two characters after it.
  ASSERT_EQ(window.cellCount, 2u) << window.text;
  CBackBuffer back;  // made at this screen size
  std::fill(back.GetPixels(), back.GetPixels() + back.GetWidth() * back.GetHeight(), kBackground);
  // Draws at offset 0, 0, so the cell coordinates are back-buffer coordinates.
  window.Draw(back.View(), 0, 0);
  const GlyphCell& cell = window.cells[0];
  // Below the fake glyph's top row every pixel of the cell is covered.
  for (int y = cell.top + 1; y < cell.top + cell.cellSize; ++y) {
    for (int x = cell.left; x < cell.left + cell.cellSize; ++x) {
      // The colour 255, 0, 0 must come out as exactly 0xF800, with no blending into the
      // background.
      ASSERT_EQ(back.GetPixels()[y * static_cast<int>(back.GetWidth()) + x], kPureRed) << x << "," << y;
    }
  }
  EXPECT_EQ(std::string(game.messages.state.speaker), "\x83\x67\x83\x6F\x83\x8B");
}

TEST_F(MessagePlayTest, PagesAVoiceAndAChoiceReachTheChosenLabel) {
  Start(
      "\x81\x79\x83\x67\x83\x6F\x83\x8B\x81\x7A"
      "first<KW><WinClear>"
      "<SndPlay voice01,v001>second<KW>"
      "<SltDel><SltAdd 0,yes,\x82\xCD\x82\xA2><SltAdd 1,no,\x82\xA2\x82\xA2\x82\xA6><SltRun>"
      "[yes]<Mov r,1><TW 9999>[no]<Mov r,2><TW 9999>");
  ASSERT_TRUE(RunUntilTag("KW"));
  EXPECT_EQ(std::string(engine.messageWindow->text), "first");
  // A tap releases the key wait and moves on to the next page.
  Tap(0, 0);
  ASSERT_TRUE(RunUntilTag("KW"));
  EXPECT_EQ(std::string(engine.messageWindow->text), "second");
  // The first page goes into the backlog once the second page is showing.
  EXPECT_EQ(game.backlog.KeptCount(), 1u);
  Tap(0, 0);
  ASSERT_TRUE(RunUntilTag("SltRun"));
  char voice[kBacklogVoiceSize];
  // Entry 0 is the newest page, the one that played the voice.
  ASSERT_EQ(game.backlog.GetBacklogEntry(0, &voice, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(voice), "v001");
  // 10 pixels into the second row.
  const std::int32_t noRow = game.choices->state.top + game.choices->state.spacing + 10;
  Tap(400, noRow);
  // The first tap on a row only highlights it; no choice is made yet.
  EXPECT_EQ(game.Interpreter().GetVariable("r"), 0);
  Tap(400, noRow);
  // The second tap chooses the row; these frames let the script jump to [no] and run its Mov.
  for (int frame = 0; frame < 3; ++frame) game.RunSceneFrame(engine);
  EXPECT_EQ(game.Interpreter().GetVariable("r"), 2);
  EXPECT_EQ(game.choices->state.snapshotSaved, 1u);
}

// The test data's choice script: pages, a voice and five choice blocks, the
// last choosable row of each tapped twice.
TEST_F(MessagePlayTest, TheTestDataScriptPlaysToItsEnd) {
  const std::string data = NOVEL_TEST_DATA_DIR "/game/";
  engine.pictureSlots.SetArchivePaths((data + "pict_v.mlz").c_str(), (data + "pict_v.mlz").c_str());
  engine.scriptArchive = data + "script.mlz";
  game.StartNewGame();
  game.Interpreter().JumpToScript("choice.txt", "");
  int blocks = 0;
  // Stops at the script's final wait, or after 400 frames so the test cannot hang.
  for (int frame = 0; frame < 400 && game.Interpreter().Command().name != std::string("TW"); ++frame) {
    const std::string tag = game.Interpreter().Command().name;
    const bool waiting = game.Interpreter().StepFrames() > 0;
    if (waiting && tag == "KW") {
      Tap(0, 0);
    } else if (waiting && tag == "SltRun") {
      const ChoiceState& choice = game.choices->state;
      std::int32_t row = choice.count - 1;
      while (row > 0 && choice.labels[row][0] == '\0') --row;
      // Each block is tapped twice, and only the first tap finds no highlight, so each block is
      // counted once.
      if (choice.highlight == kNoHighlight) ++blocks;
      Tap(400, choice.top + choice.spacing * row + 10);
    } else {
      game.RunSceneFrame(engine);
    }
  }
  EXPECT_EQ(blocks, 5);
  EXPECT_EQ(game.Interpreter().GetVariable("g_choice"), 5);
  EXPECT_EQ(game.Interpreter().GetVariable("g_last"), 33);
  const struct {
    const char* speaker;
    const char* voice;
  } newestFirst[] = {{"\x83\x67\x83\x6F\x83\x8B", ""}, {"", ""}, {"\x81\x45\x81\x45\x81\x45", "v001"}};
  for (int n = 0; n < 3; ++n) {
    char speaker[kBacklogSpeakerSize];
    char voice[kBacklogVoiceSize];
    // The return value is the index plus 1 for each of the three newest entries.
    ASSERT_EQ(game.backlog.GetBacklogEntry(n, &voice, &speaker, nullptr), n + 1);
    EXPECT_STREQ(speaker, newestFirst[n].speaker) << n;
    EXPECT_STREQ(voice, newestFirst[n].voice) << n;
  }
}

}  // namespace
