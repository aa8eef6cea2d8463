/*
 * Tests CMessagePages showing text tokens and waiting for the reader, over the fixture's real
 * message window. ShowText runs ShowMessageText until the token is shown. WaitForReader then
 * decides, frame by frame, whether the page advances, going by taps, keys, options, the voice's
 * play position and the virtual clock. Effects outside the pages are read back from the shared
 * log, the backlog ring, the seen stores, the window's cells and the frame sprites. Tests that run
 * several cases clear the page before each case.
 */
#include "game/messages/message_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/display/dirty_rect_list.h"
#include "engine/pictures/picture_design_space.h"
#include "engine/runtime/input_state.h"
#include "engine/runtime/scene_state.h"
#include "game/frames/window_frames.h"
#include "tests/game/messages/message_fixture.h"
#include "tests/support/engine_archives.h"
#include "tests/support/flat_rbp.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

// Shift-JIS spellings.
const std::string kOpen = "\x81\x79";                    // 【
const std::string kClose = "\x81\x7A";                   // 】
const std::string kTobaru = "\x83\x67\x83\x6F\x83\x8B";  // トバル
const std::string kPerumo = "\x83\x79\x83\x8B\x83\x82";  // ペルモ
const std::string kDot = "\x81\x45";                     // ・
const std::string kHello = "\x82\xB1\x82\xF1";           // こん

using MessagePagesTest = MessageTest;

TEST_F(MessagePagesTest, SpeakerNamesAreReadWithinTheirBound) {
  // Fifteen copies of a two-byte sequence make 30 bytes, the longest name in the cases that still
  // fits.
  const std::string fifteen = [] {
    std::string s;
    for (int i = 0; i < 15; ++i) s += "\x82\xA0";
    return s;
  }();
  // A bracket pair at the start gives the speaker, and the rest is the text; with NAME_CHANGE 1
  // the speaker reads kPerumo instead; with no closing bracket, or a name too long, there is no
  // speaker and the whole token is the text.
  const struct {
    std::string token;
    std::uint32_t nameChange;
    std::string speaker;
    std::string text;
  } cases[] = {
      {kOpen + kTobaru + kClose + kHello, 0, kTobaru, kHello},
      {kOpen + kTobaru + kClose + kHello, 1, kPerumo, kHello},
      {kOpen + kDot + "\x82\xA0" + kClose + kHello, 0, kDot + kDot + kDot, kHello},
      // 30 bytes fit; 32 do not, and the token is shown whole.
      {kOpen + fifteen + kClose + kHello, 0, fifteen, kHello},
      {kOpen + fifteen + "\x82\xA0" + kClose + kHello, 0, "", kOpen + fifteen + "\x82\xA0" + kClose + kHello},
      {kOpen + kTobaru + kHello, 0, "", kOpen + kTobaru + kHello},
      {kOpen + kTobaru, 0, "", kOpen + kTobaru},
      {kHello, 1, "", kHello},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    // Clears the page so each case's speaker and text start empty.
    pages.ClearMessagePage();
    engine.options[NAME_CHANGE] = c.nameChange;
    ShowText(c.token.c_str());
    EXPECT_EQ(std::string(pages.state.speaker), c.speaker);
    EXPECT_EQ(std::string(pages.state.text), c.text);
    // The window holds only the text; the speaker is never typed into it.
    EXPECT_EQ(std::string(Window().text), c.text);
  }
}

TEST_F(MessagePagesTest, TextsAcrossAWaitContinueOnePageWithOneSavePoint) {
  ShowText((kOpen + kTobaru + kClose + "a").c_str());
  // The tap ends the wait on frame 0 and is consumed.
  Word(INPUT_TAP) = 1;
  EXPECT_EQ(WaitFrames(10, 1), 0);
  EXPECT_EQ(Word(INPUT_TAP), 0u);
  // The rubi lands in the window text right after the first text's a.
  pages.SetRubi("r");
  ShowText((kOpen + kPerumo + kClose + "b").c_str());
  // The second text continues the same page, and its bracketed name is typed rather than read as a
  // speaker: 8 cells for a, r, the two brackets, the three of kPerumo and b.
  EXPECT_EQ(std::string(Window().text), "ar" + kOpen + kPerumo + kClose + "b");
  EXPECT_EQ(Window().cellCount, 8u);
  EXPECT_EQ(std::string(pages.state.speaker), "");
  EXPECT_EQ(std::string(pages.state.prefix), "");
  // One Capture for the whole page, and one Stop 20 when the wait ended.
  EXPECT_EQ(log, (Log{"Capture", "Stop 20"}));
  char speaker[kBacklogSpeakerSize];
  char text[kBacklogTextSize];
  // The first text went into the backlog with its speaker.
  ASSERT_EQ(backlog.GetBacklogEntry(0, nullptr, &speaker, &text), 1);
  EXPECT_EQ(std::string(speaker), kTobaru);
  EXPECT_EQ(std::string(text), "a");
  // The wait at position 10 marked that position read in main.txt.
  EXPECT_TRUE(seen.HasReadMark("main.txt", 10));
}

// A script's or a save's offset of any size gives a font of 0..1000 design
// units, the page's glyphs sized from it.
TEST_F(MessagePagesTest, FontSizeOffsetsOfAnySizeAreHeldToTheFontRange) {
  const struct {
    std::int32_t offset;
    std::int32_t size;
  } cases[] = {{-4, 20}, {976, 1000}, {977, 1000}, {INT32_MAX, 1000}, {-24, 0}, {-25, 0}, {INT32_MIN, 0}};
  frames.BuildWindowFrame(0);
  frames.ShowMessageWindow(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    pages.ClearMessagePage();
    pages.SetFontSizeOffset(c.offset);
    ShowText("x");
    EXPECT_EQ(Window().fontSize, c.size);
    // The glyph cell's size is the held size converted to screen units.
    EXPECT_EQ(Window().cells[0].cellSize, DesignXToScreen(c.size));
  }
}

TEST_F(MessagePagesTest, APageStartsAtTheLayoutsOriginWithTheStyleOfTheTags) {
  // Layouts 0 and 1 of BuildWindowFrame place the page at different origins and clear different
  // areas.
  for (const int novel : {0, 1}) {
    SCOPED_TRACE(novel);
    frames.BuildWindowFrame(novel);
    frames.ShowMessageWindow(1);
    pages.SetFontSizeOffset(-4);
    pages.SetFontColor(255, 0, 0);
    ShowText("x/y");
    // Design (126, 260) or (126, 429 + 52) on the 640 x 480 screen.
    EXPECT_EQ(Window().cells[0].left, 126 * 640 / 800);
    // 126 * 640 / 800 truncates to 100; the top is 208 for layout 1 and 384 for layout 0.
    EXPECT_EQ(Window().cells[0].top, (novel ? 260 : 481) * 640 / 800);
    EXPECT_EQ(Window().fontSize, 20);
    EXPECT_EQ(Window().cells[0].color, 0x0000FFu);  // red as the window keeps it
    // The slash puts y on a lower line than x.
    EXPECT_GT(Window().cells[1].top, Window().cells[0].top);

    // Emptied so that the page clear's own dirty rect is the only one.
    engine.dirtyList->Clear();
    pages.ClearMessagePage();
    // Clearing closes the page, empties the cells and marks one rect, the window's design area.
    EXPECT_EQ(frames.pageOpen, 0u);
    EXPECT_EQ(Window().cellCount, 0u);
    RECT rect{};
    ASSERT_EQ(engine.dirtyList->Count(), 1u);
    engine.dirtyList->GetAt(0, &rect);
    RECT expected = novel ? DesignRectToScreen(0, 260, 800, 200) : DesignRectToScreen(0, 429, 800, 171);
    engine.dirtyList->Clear();
    // The expected rect goes through the same dirty list Add before the two are compared, and only
    // top and bottom are compared.
    engine.dirtyList->Add(&expected, 1);
    EXPECT_EQ(rect.top, expected.top);
    EXPECT_EQ(rect.bottom, expected.bottom);
    // After the reset, the next page is white and starts at the same origin again.
    pages.ResetFontColor();
    ShowText("z");
    EXPECT_EQ(Window().cells[0].color, 0xFFFFFFu);
    EXPECT_EQ(Window().cells[0].top, (novel ? 260 : 481) * 640 / 800);
  }
}

// The white opaque pixels of a picture with an alpha plane.
int WhitePixels(const CImage& picture) {
  int count = 0;
  // The product is taken in size_t; a pixel counts when it equals 0xFFFF and its alpha is nonzero.
  for (std::size_t i = 0; i < std::size_t{picture.width} * picture.height; ++i) {
    count += picture.GetPixels()[i] == 0xFFFF && picture.GetAlphaPlane()[i] != 0;
  }
  return count;
}

// The plate of a speaker's page carries the name in its own picture: the
// page's text and glyph cells stay as they were; a page without a speaker
// takes both away.
TEST_F(MessagePagesTest, ASpeakersPageShowsTheNameOnThePlateUntilTheNextPage) {
  ScopedTempDir dir{"novel_plate_"};
  // An archive holding the plate picture, loaded into the name plate slot before the page is
  // shown.
  UsePictureArchive(engine, dir, {{"M_frame_name.rbp", FlatRbp(294, 39, 0x80, 0x80, 0x80), true}});
  engine.pictureSlots.LoadPictureSlot(kNamePlateSlot, "M_frame_name", 1, nullptr, nullptr);

  ShowText((kOpen + kTobaru + kClose + kHello).c_str());
  const CSpritePart* name = engine.sprites[kSpeakerNameSprite].get();
  ASSERT_NE(name, nullptr);
  // Design (76, 432), in thousandths.
  EXPECT_EQ(name->designX1000, 76 * 1000);
  EXPECT_EQ(name->designY1000, 432 * 1000);
  EXPECT_EQ(name->visible, 1u);
  const CImage* picture = engine.pictureSlots.Get(kSpeakerNameSlot);
  ASSERT_NE(picture, nullptr);
  // The name was drawn into a picture of its own that has some white opaque pixels.
  EXPECT_GT(WhitePixels(*picture), 0);
  EXPECT_EQ(std::string(Window().text), kHello);
  // Only the text's two glyphs become cells.
  EXPECT_EQ(Window().cellCount, 2u);

  // Hiding and showing the window hides and shows the name sprite along with it.
  frames.ShowMessageWindow(0);
  EXPECT_EQ(engine.sprites[kSpeakerNameSprite]->visible, 0u);
  frames.ShowMessageWindow(1);
  EXPECT_EQ(engine.sprites[kSpeakerNameSprite]->visible, 1u);

  // A page without a speaker removes the plate sprite, the name sprite and the name picture.
  pages.ClearMessagePage();
  ShowText(kHello.c_str());
  EXPECT_EQ(engine.sprites[kNamePlateSprite], nullptr);
  EXPECT_EQ(engine.sprites[kSpeakerNameSprite], nullptr);
  EXPECT_EQ(engine.pictureSlots.Get(kSpeakerNameSlot), nullptr);
}

TEST_F(MessagePagesTest, AnOverfullPageKeepsWhatFits) {
  // Seven texts of 100 bytes, each followed by a tap, so the wait at position k advances and the
  // next text continues the same page.
  const std::string line(100, 'w');
  for (int k = 0; k < 7; ++k) {
    ShowText(line.c_str());
    Word(INPUT_TAP) = 1;
    ASSERT_EQ(WaitFrames(k, 1), 0);
  }
  // The page stops at kPageCells cells and at one byte short of kPageTextBytes.
  EXPECT_EQ(Window().cellCount, kPageCells);
  EXPECT_EQ(std::string(Window().text).size(), kPageTextBytes - 1);
}

// Auto-advance: ms after the text's first frame at which the KW advances.
TEST_F(MessagePagesTest, AutoAdvanceWaitsByTextLengthOrByTheVoice) {
  // The first three rows fit 200 ms, plus 10 ms per glyph of "abc" for each step of perGlyph
  // (230), plus 200 ms for each step of base (200 + 400 + 90 = 690).
  const struct {
    std::uint32_t base, perGlyph, voiceLock;
    std::int32_t voiceEndsMs;  // -1: no voice
    std::uint32_t expectedMs;
  } cases[] = {
      {0, 0, 0, -1, 200}, {0, 1, 0, -1, 230},  {2, 3, 0, -1, 690},
      {0, 0, 1, -1, 200}, {0, 0, 1, 500, 590}, {0, 0, 0, 500, 690},
  };
  // The voice is last heard in the frame at 490 ms.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " " << c.perGlyph << " " << c.voiceLock << " " << c.voiceEndsMs);
    pages.ClearMessagePage();
    // The virtual clock restarts at 1000 for each case, so now counts ms from the text's first
    // frame.
    HostClockSetVirtualNow(1000);
    engine.options[MESSAGE_AUTO] = 1;
    engine.options[MESSAGE_AUTO_BASE] = c.base;
    engine.options[MESSAGE_AUTO_ONE] = c.perGlyph;
    engine.options[VOICE_AUTOLOCK] = c.voiceLock;
    // A voice plays from the start only when the case gives it an end time.
    Mixer().voicePosition = c.voiceEndsMs > 0 ? 0 : -1;
    ShowText("abc");
    std::uint32_t advancedAt = 0;
    for (std::uint32_t frame = 0; frame < 1000 && advancedAt == 0; ++frame) {
      const std::uint32_t now = GetTickCount() - 1000;
      // The voice stops being reported once now reaches its end time.
      if (c.voiceEndsMs > 0 && now >= static_cast<std::uint32_t>(c.voiceEndsMs)) Mixer().voicePosition = -1;
      if (pages.WaitForReader(0, frame)) advancedAt = now;
      // Each frame takes 10 ms, so advancedAt is a multiple of 10.
      HostClockAdvance(10);
    }
    EXPECT_EQ(advancedAt, c.expectedMs);
  }
}

TEST_F(MessagePagesTest, TheVoiceCutModeDecidesWhatAPagesEndDoesToTheVoice) {
  const struct {
    std::uint32_t mode;
    Log expected;
  } cases[] = {{0, {"Stop 20"}}, {1, {}}, {2, {"FadeOut 20 1500"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    engine.options[VOICE_CUT_MODE] = c.mode;
    pages.ClearMessagePage();
    ShowText("a");
    // Cleared after the text so only the calls made at the page's end remain.
    log.clear();
    // INPUT_RIGHT ends the wait on frame 0.
    Word(INPUT_RIGHT) = 1;
    ASSERT_EQ(WaitFrames(0, 1), 0);
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(MessagePagesTest, ReadSkipPassesReadPagesOnly) {
  engine.options[READ_SKIP] = 1;
  engine.options[SKIP_RUNNING] = 1;
  // Position 40 is marked read in main.txt, the fixture's script name.
  seen.AddReadMark("main.txt", 40);
  ShowText("a");
  // The read page passes at once, and skipping keeps running.
  EXPECT_EQ(WaitFrames(40, 1), 0);
  EXPECT_EQ(engine.options[SKIP_RUNNING], 1u);
  ShowText("b");
  // The unread page at 50 holds for all five frames and turns skipping off.
  EXPECT_EQ(WaitFrames(50, 5), -1);
  EXPECT_EQ(engine.options[SKIP_RUNNING], 0u);
  // Holding the skip key does not pass an unread page either.
  Word(INPUT_LEFT) = 3;
  EXPECT_EQ(WaitFrames(50, 5), -1);
  engine.options[READ_SKIP] = 0;
  // With read skip off, the held skip key passes the same page at once.
  EXPECT_EQ(WaitFrames(50, 1), 0);
}

TEST_F(MessagePagesTest, TheUpActionOpensTheBacklogAfterThreeFrames) {
  ShowText("a");
  log.clear();
  // An empty backlog never opens.
  Word(INPUT_UP) = 1;
  // The UP word stays set through these frames and serves the waits below.
  EXPECT_EQ(WaitFrames(0, 5), -1);
  EXPECT_EQ(engine.sceneState, static_cast<std::uint32_t>(SCENE_GAME));
  backlog.AddBacklogEntry("", "", "old");
  // Frames 0 to 2 of the wait do nothing; the backlog opens on frame 3.
  for (std::uint32_t frame = 0; frame < 3; ++frame) EXPECT_EQ(pages.WaitForReader(0, frame), 0);
  EXPECT_EQ(engine.sceneState, static_cast<std::uint32_t>(SCENE_GAME));
  EXPECT_EQ(pages.WaitForReader(0, 3), 0);
  // The game enters the backlog's scene; the pages leave the scene to it.
  EXPECT_EQ(log, Log{"EnterBacklog"});
  EXPECT_EQ(engine.sceneState, static_cast<std::uint32_t>(SCENE_GAME));
  // Opening consumes UP, hides the text and hides the window frames.
  EXPECT_EQ(Word(INPUT_UP), 0u);
  EXPECT_EQ(Window().textHidden, 1u);
  EXPECT_EQ(frames.shown, 0u);
}

TEST_F(MessagePagesTest, WithTheBacklogOnCancelTheHiddenWindowOpensIt) {
  // With MES_LOG_START set, the up action does not open the backlog, as the empty log checked
  // below shows.
  engine.options[MES_LOG_START] = 1;
  backlog.AddBacklogEntry("", "", "old");
  ShowText("a");
  log.clear();
  Word(INPUT_UP) = 1;
  // Frame 5 is past three, so the frame count is not what keeps the backlog shut.
  EXPECT_EQ(pages.WaitForReader(0, 5), 0);
  EXPECT_EQ(engine.sceneState, static_cast<std::uint32_t>(SCENE_GAME));
  // The first cancel hides the window; the next opens the backlog, once the
  // KW has run three frames.
  Word(INPUT_A) = 1;
  EXPECT_EQ(pages.WaitForReader(0, 0), 0);
  EXPECT_EQ(Window().textHidden, 1u);
  // The first cancel is consumed.
  EXPECT_EQ(Word(INPUT_A), 0u);
  Word(INPUT_A) = 1;
  // On frame 2 the second cancel only waits; its word stays set and opens the backlog on frame 3.
  EXPECT_EQ(pages.WaitForReader(0, 2), 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(pages.WaitForReader(0, 3), 0);
  EXPECT_EQ(log, Log{"EnterBacklog"});
  EXPECT_EQ(engine.sceneState, static_cast<std::uint32_t>(SCENE_GAME));
}

TEST_F(MessagePagesTest, AHiddenWindowComesBackOnATapWithoutAdvancing) {
  ShowText("a");
  Word(INPUT_A) = 1;
  // The cancel hides the window frames.
  EXPECT_EQ(pages.WaitForReader(0, 0), 0);
  EXPECT_EQ(frames.shown, 0u);
  Word(INPUT_TAP) = 1;
  // The tap is consumed, the page does not advance, and the cells are drawn again.
  EXPECT_EQ(pages.WaitForReader(0, 1), 0);
  EXPECT_EQ(Word(INPUT_TAP), 0u);
  EXPECT_EQ(frames.shown, 1u);
  EXPECT_EQ(Window().textHidden, 0u);
  EXPECT_EQ(Window().cells[0].state, 1);  // drawn again
  Word(INPUT_TAP) = 1;
  // Only the next tap advances the page.
  EXPECT_EQ(pages.WaitForReader(0, 2), 1);
}

TEST_F(MessagePagesTest, TheCentreKeyActsByItsSetting) {
  // Mode 1 does nothing and leaves START unconsumed; 2 hides the text; 3 opens the backlog and
  // hides the text; 4 quick-saves; 5 quick-loads.
  const struct {
    std::uint32_t mode;
    Log expected;
    std::uint32_t hidden;
  } cases[] = {
      {1, {}, 0}, {2, {}, 1}, {3, {"EnterBacklog"}, 1}, {4, {"QuickSave"}, 0}, {5, {"QuickLoad"}, 0},
  };
  // One backlog entry, so that mode 3 has something to open.
  backlog.AddBacklogEntry("", "", "old");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The window and scene are restored for each case, since modes 2 and 3 hide the text.
    frames.ShowMessageWindow(1);
    engine.sceneState = SCENE_GAME;
    engine.options[KEY_CEN_CTRL] = c.mode;
    ShowText("a");
    log.clear();
    Word(INPUT_START) = 1;
    // Frame 3 meets the backlog's three-frame rule for mode 3.
    EXPECT_EQ(pages.WaitForReader(0, 3), 0);
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(Window().textHidden, c.hidden);
    // The game changes the scene, if any: the pages never write it.
    EXPECT_EQ(engine.sceneState, static_cast<std::uint32_t>(SCENE_GAME));
    EXPECT_EQ(Word(INPUT_START), c.mode == 1 ? 1u : 0u);
    // Cleared by hand because mode 1 leaves it set.
    Word(INPUT_START) = 0;
  }
}

TEST_F(MessagePagesTest, ARunningWindowButtonHoldsThePage) {
  ShowText("a");
  // While a window button reports that it is running, the tap does not advance the page.
  hooks.buttonRun = 2;
  Word(INPUT_TAP) = 1;
  EXPECT_EQ(pages.WaitForReader(0, 0), 0);
  hooks.buttonRun = -1;
  // With no button running, the page advances on the next frame without a new tap.
  EXPECT_EQ(pages.WaitForReader(0, 1), 1);
}

}  // namespace
