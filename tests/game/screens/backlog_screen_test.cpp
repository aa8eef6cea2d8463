// The backlog screen over a ring of numbered entries.
#include "game/screens/backlog/backlog_screen.h"

#include <string>

#include "engine/runtime/scene_state.h"
#include "tests/game/screens/image_ink.h"
#include "tests/game/screens/screen_fixture.h"

namespace {

class BacklogTest : public ScreenTest {
 protected:
  // Entries 1..n, oldest first; every third has no voice.
  void Fill(int n) {
    for (int i = 1; i <= n; ++i) {
      // Entries 3, 6, 9 and so on get an empty voice, so with Fill(3) the newest row is the
      // voiceless one that the button and tap tests rely on.
      const std::string voice = i % 3 == 0 ? "" : "v" + std::to_string(i);
      game->backlog.AddBacklogEntry(voice.c_str(), "spk", ("text " + std::to_string(i)).c_str());
    }
  }
  void Open() { game->EnterBacklog(); }
  CBacklogScreen& Screen() { return *game->backlogScreen; }
  // Sprite part numbers the tests look up: the scroll knob, the highlight shown on a scroll
  // button, and row 0's voice button.
  static constexpr int kKnob = 442;
  static constexpr int kScrollHighlight = 443;
  static constexpr int kFirstVoiceButton = 445;
};

TEST_F(BacklogTest, PageRowsAndKnobFollowTheCountAndFirstEntry) {
  // first counts entries scrolled back from the newest page. With five rows a page the largest
  // first is count − 5, and the knob offset is 378 × (largest − first) / largest. For example, 15
  // entries with first 5 give 378 × 5 / 10 = 189. With five or fewer entries the offset stays 0.
  const struct {
    int count;
    std::uint32_t first;
    std::uint32_t onPage;
    std::int32_t knob;
  } kCases[] = {{0, 0, 0, 0},    {3, 0, 3, 0},    {6, 0, 5, 378},  {6, 1, 5, 0},  {15, 10, 5, 0},
                {15, 0, 5, 378}, {15, 5, 5, 189}, {32, 0, 5, 378}, {32, 27, 5, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.count << " first " << c.first);
    game->backlog.Clear();
    Fill(c.count);
    Open();
    // Setting first directly and redrawing checks the layout without going through scroll input.
    Screen().first = c.first;
    Screen().DrawPage();
    EXPECT_EQ(Screen().onPage, c.onPage);
    EXPECT_EQ(Screen().knobOffset, c.knob);
    ASSERT_NE(Sprite(kKnob), nullptr);
    EXPECT_EQ(DesignX(kKnob), 750);
    // The knob's top is design y 62 plus the offset, so it runs from 62 to 440.
    EXPECT_EQ(DesignY(kKnob), 62 + c.knob);
  }
}

TEST_F(BacklogTest, NewestEntryIsAtTheBottomAndOnlyVoicedRowsHaveButtons) {
  Fill(3);  // entry 3 (newest) has no voice
  Open();
  // voices is indexed by row with the oldest shown entry at row 0, so the newest entry lands on
  // the bottom row.
  EXPECT_STREQ(Screen().voices[0], "v1");
  EXPECT_STREQ(Screen().voices[1], "v2");
  EXPECT_STREQ(Screen().voices[2], "");
  // Row r's voice button is part 445 + r; with Fill(3) only rows 0 and 1 have voices, and row 1's
  // button sits 52 design pixels below 110.
  ASSERT_NE(Sprite(kFirstVoiceButton), nullptr);
  EXPECT_EQ(DesignX(kFirstVoiceButton), 92);
  EXPECT_EQ(DesignY(kFirstVoiceButton + 1), 110 + 52);
  // Row 2 is voiceless and row 3 has no entry, so neither gets a button.
  EXPECT_EQ(Sprite(kFirstVoiceButton + 2), nullptr);
  EXPECT_EQ(Sprite(kFirstVoiceButton + 3), nullptr);
}

// Entered from a page, the screen takes the backlog scene and goes back to
// the game with the sub-state the game had.
TEST_F(BacklogTest, KeysScrollUpToTheOldestAndDownOffTheNewest) {
  // Seven entries let first reach 2, which is 7 − 5.
  Fill(7);
  engine->sceneState = SCENE_GAME;
  engine->subState = 4;
  Open();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_BACKLOG));
  EXPECT_EQ(engine->subState, 4u);
  // The third up press finds first already at 2 and leaves it there.
  for (std::uint32_t expected : {1u, 2u, 2u}) {
    Press(INPUT_UP);
    Frame();
    EXPECT_EQ(Screen().first, expected);
    EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_BACKLOG));
  }
  // On the oldest page the up key is left alone.
  EXPECT_EQ(Words()[INPUT_UP], 1u);
  // Clear the unconsumed up word by hand so it does not carry into the down presses.
  Words()[INPUT_UP] = 0;
  Press(INPUT_DOWN);
  Frame();
  Press(INPUT_DOWN);
  Frame();
  EXPECT_EQ(Screen().first, 0u);
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_BACKLOG));
  // With first at 0, a down press leaves the screen and restores the sub-state that was current on
  // entry.
  Press(INPUT_DOWN);
  Frame();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_GAME));
  EXPECT_EQ(engine->subState, 4u);
}

TEST_F(BacklogTest, LeavingFreesTheScreenAndShowsTheWindow) {
  // Each of these keys leaves when first is 0; four entries fit one page, so down has nothing to
  // scroll.
  for (InputWord key : {INPUT_A, INPUT_RIGHT, INPUT_DOWN}) {
    SCOPED_TRACE(key);
    game->backlog.Clear();
    Fill(4);
    // Showing the window up front lets the check after leaving see the screen put it back, with
    // shown at 1.
    game->frames.ShowMessageWindow(0);
    Open();
    Press(key);
    Frame();
    EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_GAME));
    // The leaving key is consumed, unlike the up key on the oldest page.
    EXPECT_EQ(Words()[key], 0u);
    EXPECT_EQ(game->frames.shown, 1u);
    // Parts 440–449 and picture slots 200–204 must all be empty after leaving.
    for (int part = 440; part <= 449; ++part) EXPECT_EQ(Sprite(part), nullptr) << part;
    for (int picture = 200; picture <= 204; ++picture) EXPECT_EQ(engine->pictureSlots.Get(picture), nullptr);
  }
}

// A row's text is cut into lines at '/' and after 63 bytes, double-byte
// characters counted as two; three lines are shown.
TEST_F(BacklogTest, LinesAreCutAtSlashesAndSixtyThreeBytes) {
  game->frames.BuildWindowFrame(0);
  const auto inked = [this](int line) {
    const CImage* layer = engine->pictureSlots.Get(202);
    return layer != nullptr &&
           InkInRect(*layer, 168 * 640 / 800, static_cast<std::uint32_t>(48 + 26 * line) * 480 / 600, 40, 14);
  };
  const std::string x61(61, 'x');
  const struct {
    std::string text;
    int lines;  // lines with ink, from the top; -1: only the second
  } kCases[] = {{"one", 1},      {"a/b", 2},       {"a/b/c/d", 3},        {"/b", -1},
                {x61 + "xx", 1}, {x61 + "xxx", 2}, {x61 + "\x82\xa0", 1}, {x61 + "x\x82\xa0", 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    game->backlog.Clear();
    game->backlog.AddBacklogEntry("", "", c.text.c_str());
    Open();
    for (int line = 0; line < 4; ++line) {
      const bool expected = c.lines < 0 ? line == 1 : line < c.lines;
      EXPECT_EQ(inked(line), expected) << line;
    }
  }
}

TEST_F(BacklogTest, TapOnAVoicelessRowHighlightsNothing) {
  Fill(3);
  Open();
  // Tapping a row with no voice sets no highlight.
  Tap(100, 110 * 2 + 60);  // row 2: no voice
  Frame();
  EXPECT_EQ(Screen().highlight, kBacklogNoControl);
  Tap(100, 110 * 1 + 60);
  Frame();
  EXPECT_EQ(Screen().highlight, 1u);
  // A highlighted voice button draws from design source row 286, scaled by 480/600.
  EXPECT_EQ(Sprite(kFirstVoiceButton + 1)->node.srcTop, 286 * 480 / 600);
  Tap(100, 110 * 1 + 60);  // second tap replays; the highlight stays
  Frame();
  EXPECT_EQ(Screen().highlight, 1u);
  // The tap word is consumed on every frame that handles it.
  EXPECT_EQ(Words()[INPUT_TAP], 0u);
}

TEST_F(BacklogTest, ScrollButtonKeepsItsHighlightSoEachFurtherTapScrollsOnce) {
  Fill(9);
  Open();
  // The first tap on a control only highlights it, so first does not move.
  Tap(760, 10);  // older
  Frame();
  EXPECT_EQ(Screen().highlight, 10u);
  ASSERT_NE(Sprite(kScrollHighlight), nullptr);
  EXPECT_EQ(Screen().first, 0u);
  // Each further tap scrolls one entry and stops at 4, which is 9 − 5.
  for (std::uint32_t expected : {1u, 2u, 3u, 4u, 4u}) {
    Tap(760, 10);
    Frame();
    EXPECT_EQ(Screen().first, expected);
    EXPECT_EQ(Screen().highlight, 10u);
    EXPECT_NE(Sprite(kScrollHighlight), nullptr);
  }
  // Newer, tapped to the newest page and once more: leaves.
  Tap(760, 580);
  // This first tap on the newer button only moves the highlight, so four more taps bring first
  // from 4 to 0.
  Frame();
  for (int i = 0; i < 4; ++i) {
    Tap(760, 580);
    Frame();
  }
  EXPECT_EQ(Screen().first, 0u);
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_BACKLOG));
  // With first at 0, one more tap on the newer button leaves.
  Tap(760, 580);
  Frame();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_GAME));
}

}  // namespace
