/*
 * Tests CChoiceScreen one frame at a time through RunChoice, with entries added as parsed SltAdd
 * tags and input fed through the engine's input words or its key messages. Frame 0 builds the rows
 * and sprites, and later frames move or confirm the highlight. A return of 1 ends the block and
 * leaves its label in label. Choosing saves a snapshot through the logging hooks, so the shared
 * log shows the save and enable calls in order. DeleteEntries comes before each block so that it
 * starts empty.
 */
#include "game/screens/choices/choice_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/input_state.h"
#include "engine/shell/key_map.h"
#include "game/script/script_command.h"
#include "tests/game/messages/message_fixture.h"
#include "tests/support/engine_archives.h"
#include "tests/support/flat_rbp.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

class ChoiceScreenTest : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    // Gives the choice frame's picture SELECT_BASE.rbp an archive so frame 0 can build the base
    // sprite; AMissingChoiceFrameIsSaidOnceAndTheRowsStillShow swaps this archive for one without
    // it.
    UsePictureArchive(engine, dir, {{"SELECT_BASE.rbp", FlatRbp(800, 271, 0x80, 0x80, 0x80, 0, 0), true}});
  }

  // SltAdd with its arguments as the tag gives them.
  void Add(const std::string& tag) {
    ParsedCommand command;
    ParseCommandTag(("<SltAdd " + tag + ">").c_str(), command);
    choices.AddEntry(command);
  }
  // One frame of SltRun; frame 0 builds the screen.
  int Frame(std::uint32_t frame) { return choices.RunChoice(frame, label); }
  // A tap at design (x, y) on the 640 x 480 screen.
  void TapAt(std::int32_t x, std::int32_t y) {
    // Both axes are scaled by 640 / 800 and truncated, so design (400, 316) becomes screen (320,
    // 252).
    Word(INPUT_STYLUS_X) = static_cast<std::uint32_t>(x * 640 / 800);
    Word(INPUT_STYLUS_Y) = static_cast<std::uint32_t>(y * 640 / 800);
    Word(INPUT_TAP) = 1;
  }
  // Twelve design units below the row's top, so the tap lands inside that row: with three entries
  // the top is 236 and the spacing 34, so entry 2 gives 236 + 68 + 12 = 316.
  std::int32_t RowY(std::int32_t entry) const { return choices.state.top + choices.state.spacing * entry + 12; }
  // Null when the slot holds no sprite, which is how the tests check that a row or the highlight
  // is absent.
  CSpritePart* Sprite(int index) { return engine.sprites[static_cast<std::size_t>(index)].get(); }

  ScopedTempDir dir{"novel_choices_"};
  CChoiceScreen choices{engine, hooks};
  // RunChoice sets this to the chosen entry's label, or to empty for a block with nothing to
  // choose.
  std::string label;
};

TEST_F(ChoiceScreenTest, RowsAreLaidOutByTheirCount) {
  // Top of row 0 for one to five entries; the spacing stays 34, so row i of a block of count
  // entries sits at tops[count - 1] + 34 * i.
  const std::int32_t tops[] = {271, 254, 236, 220, 196};
  for (int count = 1; count <= 5; ++count) {
    SCOPED_TRACE(count);
    // Clears the previous count's entries so each block starts empty.
    choices.DeleteEntries();
    for (int i = 0; i < count; ++i) Add(std::to_string(i) + ",L" + std::to_string(i) + ",\x82\xA0\x82\xA2");
    ASSERT_EQ(Frame(0), 0);
    EXPECT_EQ(choices.state.count, count);
    EXPECT_EQ(choices.state.top, tops[count - 1]);
    EXPECT_EQ(choices.state.spacing, 34);
    ASSERT_NE(Sprite(kChoiceBaseSprite), nullptr);
    for (int i = 0; i < count; ++i) {
      CSpritePart* row = Sprite(kChoiceFirstTextSprite + i);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->designX1000, (400 - 24) * 1000);  // two characters 48 wide, centred
      EXPECT_EQ(row->designY1000, (tops[count - 1] + 34 * i) * 1000);
    }
  }
}

TEST_F(ChoiceScreenTest, CaptionsAreShownButNeverHighlighted) {
  choices.DeleteEntries();
  // An entry without a third field is drawn, but the highlight skips it.
  Add("0,caption");
  Add("1,one,first");
  Add("2,two,second");
  ASSERT_EQ(Frame(0), 0);
  EXPECT_NE(Sprite(kChoiceFirstTextSprite), nullptr);
  const struct {
    InputWord action;
    std::int32_t highlight;
  } steps[] = {{INPUT_DOWN, 1}, {INPUT_DOWN, 2}, {INPUT_DOWN, 1}, {INPUT_UP, 2}, {INPUT_UP, 1}, {INPUT_UP, 2}};
  std::uint32_t frame = 1;
  for (const auto& step : steps) {
    // The action word is set for one frame and cleared after it, so each step is a fresh press.
    Word(step.action) = 1;
    EXPECT_EQ(Frame(frame++), 0);
    Word(step.action) = 0;
    EXPECT_EQ(choices.state.highlight, step.highlight);
    ASSERT_NE(Sprite(kChoiceHighlightSprite), nullptr);
    // The highlight sits 4 design units above its row: with top 236, row 1 gives (236 + 34 - 4) *
    // 1000 = 266000.
    EXPECT_EQ(Sprite(kChoiceHighlightSprite)->designY1000, (choices.state.top + 34 * step.highlight - 4) * 1000);
  }
  // A tap on the caption's row drops the highlight and removes its sprite.
  TapAt(400, RowY(0));
  EXPECT_EQ(Frame(frame++), 0);
  EXPECT_EQ(choices.state.highlight, kNoHighlight);
  EXPECT_EQ(Sprite(kChoiceHighlightSprite), nullptr);
}

// Key messages go through the key map as the window delivers them: a held
// key sends one key-down and keeps its word until it is used or released.
TEST_F(ChoiceScreenTest, AHeldKeyMovesTheHighlightOneStep) {
  choices.DeleteEntries();
  Add("0,a,x");
  Add("1,b,y");
  Add("2,c,z");
  ASSERT_EQ(Frame(0), 0);
  const struct {
    KeySlot key;
    std::uint32_t framesHeld;
    std::int32_t highlight;
  } presses[] = {{KEY_SLOT_DOWN, 5, 0}, {KEY_SLOT_DOWN, 2, 1}, {KEY_SLOT_UP, 4, 0}, {KEY_SLOT_UP, 3, 2}};
  std::uint32_t frame = 1;
  for (const auto& press : presses) {
    SCOPED_TRACE(frame);
    const auto code = static_cast<std::uint32_t>(engine.keyMap.Code(press.key));
    // A key-down message for the slot's code; the key-up with 0 follows after the held frames.
    engine.OnKey(nullptr, code, 1);
    for (std::uint32_t held = 0; held < press.framesHeld; ++held) EXPECT_EQ(Frame(frame++), 0);
    EXPECT_EQ(choices.state.highlight, press.highlight);
    engine.OnKey(nullptr, code, 0);
    EXPECT_EQ(Frame(frame++), 0);
    EXPECT_EQ(choices.state.highlight, press.highlight);
  }
}

TEST_F(ChoiceScreenTest, ASecondTapOnTheHighlightedRowChoosesIt) {
  choices.DeleteEntries();
  Add("0,yes,\x82\xCD\x82\xA2");
  Add("2,no,\x82\xA2\x82\xA2\x82\xA6");
  ASSERT_EQ(Frame(0), 0);
  // count follows the highest index added, 2, so a block that skips index 1 still has three rows.
  EXPECT_EQ(choices.state.count, 3);  // row 1 stays empty
  EXPECT_EQ(Sprite(kChoiceFirstTextSprite + 1), nullptr);
  // Drops the Capture that DeleteEntries logged.
  log.clear();
  // The first tap on a row only highlights it and consumes the tap word; design x 100 lies well
  // left of the centred text, yet the row is hit.
  TapAt(100, RowY(2));
  EXPECT_EQ(Frame(1), 0);
  EXPECT_EQ(choices.state.highlight, 2);
  EXPECT_EQ(Word(INPUT_TAP), 0u);
  TapAt(100, RowY(0));
  EXPECT_EQ(Frame(2), 0);
  EXPECT_EQ(choices.state.highlight, 0);
  TapAt(100, RowY(1));  // the empty row
  EXPECT_EQ(Frame(3), 0);
  EXPECT_EQ(choices.state.highlight, kNoHighlight);
  // With the highlight cleared, this tap only highlights row 2 again, and nothing is logged.
  TapAt(100, RowY(2));
  EXPECT_EQ(Frame(4), 0);
  EXPECT_TRUE(log.empty());
  TapAt(100, RowY(2));
  // The second tap in a row on row 2 ends the block: SaveGame on slot 600, then command 40329
  // enabled, then every choice sprite and both picture slots are released.
  EXPECT_EQ(Frame(5), 1);
  EXPECT_EQ(label, "no");
  EXPECT_EQ(choices.state.chosen, 2);
  EXPECT_EQ(log, (Log{"SaveGame 600", "Enable 40329 1"}));
  for (int sprite : {kChoiceBaseSprite, kChoiceHighlightSprite, kChoiceFirstTextSprite, kChoiceFirstTextSprite + 2}) {
    EXPECT_EQ(Sprite(sprite), nullptr) << sprite;
  }
  EXPECT_EQ(engine.pictureSlots.Get(kChoiceBaseSlot), nullptr);
  EXPECT_EQ(engine.pictureSlots.Get(kChoiceTextSlot), nullptr);

  log.clear();
  // Called twice, it loads slot 600 and disables 40329 only once, so a saved snapshot serves a
  // single return.
  choices.ReturnToPreviousChoice();
  choices.ReturnToPreviousChoice();
  EXPECT_EQ(log, (Log{"LoadGame 600", "Enable 40329 0"}));
}

TEST_F(ChoiceScreenTest, ASnapshotThatCouldNotBeSavedIsNotOffered) {
  choices.DeleteEntries();
  Add("0,a,x");
  ASSERT_EQ(Frame(0), 0);
  TapAt(100, RowY(0));
  EXPECT_EQ(Frame(1), 0);
  ASSERT_EQ(choices.state.snapshotSaved, 0u);
  // SaveGame now returns 0: the choice still ends, but 40329 is disabled rather than enabled and
  // snapshotSaved stays 0, so ReturnToPreviousChoice has nothing to load.
  hooks.saveResult = 0;
  log.clear();
  TapAt(100, RowY(0));
  EXPECT_EQ(Frame(2), 1);
  EXPECT_EQ(label, "a");
  EXPECT_EQ(log, (Log{"SaveGame 600", "Enable 40329 0"}));
  EXPECT_EQ(choices.state.snapshotSaved, 0u);
  log.clear();
  choices.ReturnToPreviousChoice();
  EXPECT_TRUE(log.empty());
}

TEST_F(ChoiceScreenTest, TheAdvanceKeyConfirmsAHighlightOfAnEarlierFrameOnly) {
  choices.DeleteEntries();
  Add("0,a,x");
  Add("1,b,y");
  ASSERT_EQ(Frame(0), 0);
  // With no highlight, the advance key does nothing but is consumed.
  Word(INPUT_C) = 1;
  EXPECT_EQ(Frame(1), 0);
  EXPECT_EQ(Word(INPUT_C), 0u);
  // Down and advance in the same frame: the new highlight 0 is not confirmed.
  Word(INPUT_DOWN) = 1;
  Word(INPUT_C) = 1;
  EXPECT_EQ(Frame(2), 0);
  Word(INPUT_DOWN) = 0;
  // On the next frame, the advance key confirms the highlight that was set one frame earlier.
  Word(INPUT_C) = 1;
  EXPECT_EQ(Frame(3), 1);
  EXPECT_EQ(label, "a");
}

TEST_F(ChoiceScreenTest, ABlockWithNothingToChooseEndsAtOnce) {
  // The empty block and the caption-only block end on frame 0 with an empty label and no base
  // sprite; the block with one choosable entry keeps running.
  const std::vector<std::vector<std::string>> blocks = {{}, {"0,only a caption"}, {"0,one,x"}};
  const int expectedDone[] = {1, 1, 0};
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    SCOPED_TRACE(b);
    choices.DeleteEntries();
    for (const std::string& tag : blocks[b]) Add(tag);
    // Set before each block so the check shows that an ending block clears the label.
    label = "stale";
    EXPECT_EQ(Frame(0), expectedDone[b]);
    if (expectedDone[b]) {
      EXPECT_EQ(label, "");
      EXPECT_EQ(Sprite(kChoiceBaseSprite), nullptr);
    }
  }
  // The one entry sits between the rows of a two-entry block.
  EXPECT_EQ(choices.state.top, 271);
}

// The choice frame's picture missing from the data is said once, as a
// missing scene picture is; the rows still show and can be chosen.
TEST_F(ChoiceScreenTest, AMissingChoiceFrameIsSaidOnceAndTheRowsStillShow) {
  // Replaces the archive with one holding only other.rbp, so SELECT_BASE.rbp cannot be found.
  UsePictureArchive(engine, dir, {{"other.rbp", FlatRbp(8, 8, 0, 0, 0), true}});
  testing::internal::CaptureStderr();
  // Two blocks build the screen twice, yet the captured stderr must hold the message only once.
  for (int block = 0; block < 2; ++block) {
    choices.DeleteEntries();
    Add("0,one,first");
    ASSERT_EQ(Frame(0), 0);
    EXPECT_NE(Sprite(kChoiceFirstTextSprite), nullptr);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "choices: no picture archive holds \"SELECT_BASE.rbp\"; nothing is shown in its place\n");
}

TEST_F(ChoiceScreenTest, AddIgnoresEntriesPastTheFifthAndDeleteIsASavePoint) {
  log.clear();
  // DeleteEntries logs Capture through the hooks before anything is added.
  choices.DeleteEntries();
  EXPECT_EQ(log, Log{"Capture"});
  // Indexes 5 and -1 fall outside 0..4 and are dropped, so texts[5] stays empty while index 4
  // stores its label and text.
  Add("5,l,t");
  Add("-1,l,t");
  Add("4,l,t");
  EXPECT_EQ(std::string(choices.state.texts[5]), "");
  EXPECT_EQ(std::string(choices.state.texts[4]), "t");
  EXPECT_EQ(std::string(choices.state.labels[4]), "l");
}

}  // namespace
