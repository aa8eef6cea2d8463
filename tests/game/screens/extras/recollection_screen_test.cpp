// The scene recollection: its built-in table, what the globals unlock, its
// ring and links, the fade to black over the mixer and the replay that
// comes back to the screen.
#include "game/screens/extras/recollection_screen.h"

#include <cstring>
#include <set>

#include "engine/shell/picture_part_slots.h"
#include "engine/sound/sound_mixer.h"
#include "game/screens/extras/recollection_table.h"
#include "game/script/script_interpreter.h"
#include "tests/game/screens/extras/extras_fixture.h"
#include "tests/support/sound_plugin_fixtures.h"

namespace {

// Ends a replayed scene the way the game's scenes do.
const std::string kReplayEnd = std::string("<Mov ") + kRecollectionVariable + ",1><Return>";

// Fixture over the extras game that adds a sound mixer, a fake tone written as "20.ogg" in the
// music folder and a fake decoder, so the fade tests have channels to stop.
class RecollectionTest : public ExtrasTest {
 protected:
  void SetUp() override {
    ExtrasTest::SetUp();
    engine->mixer = std::make_unique<CSoundMixer>();
    engine->bgmFolder = dir.EnginePath("");
    engine->options[MEM_STREAM] = 1;  // the fake decoder reads whole files
    FakeSound tone;
    tone.frames = 22050 * 5;
    dir.WriteFile("20.ogg", FakeImage(tone));
  }
  void TearDown() override {
    // The mixer is reset before the base tear-down runs; the check skips this when no engine is
    // left.
    if (engine) engine->mixer.reset();
    ExtrasTest::TearDown();
  }
  // The tab is set before Open because the screen builds its page, portrait and ring from
  // recollectionTab when it sets up.
  void OpenTab(std::uint32_t tab) {
    game->extras->recollectionTab = tab;
    Open(0, 0, SCENE_RECOLLECTION);
  }
  void SetGlobal(const char* name, std::int32_t value) { game->Interpreter().SetVariable(name, value); }
  std::uint32_t Cursor() const { return game->extras->recollectionCursor; }
  const RecollectionPage& Page() const { return game->extras->recollection; }
  // Position k tapped twice: the fade begins at the clock's time.
  void Choose(std::uint32_t k) {
    TapCell(k);
    TapCell(k);
    // The first tap only moves the cursor to position k; the second chooses it, and sub-state 20
    // is the fade.
    ASSERT_EQ(Sub(), 20u);
  }
  // Through the fade to the start of the scene at ms.
  void FinishFadeAt(std::uint32_t ms) {
    HostClockSetVirtualNow(ms);
    Frame();
    // The fade lasts 1000 ms, so ms must be at least 1000 after Choose; sub-state 21 follows, and
    // the next frame starts the scene.
    ASSERT_EQ(Sub(), 21u);
    Frame();
  }
  std::string PortraitName() const {
    // Slot 12 holds the tab's portrait; an empty slot gives an empty name.
    const CImage* portrait = engine->pictureSlots.Get(12);
    return portrait != nullptr ? portrait->name : "";
  }

  // Owned by the fixture so the fake decoder lasts as long as the mixer that reads "20.ogg".
  FakeOggPlugin fakeDecoder;
};

// Walks the table up to its -1 terminator. Identifiers must rise strictly, each variable must be
// "g_" plus its script, and the script name with ".txt" and its terminator must fit 24 bytes. An
// identifier is tab * 16 + position: 78 is tab 4, position 14.
TEST(RecollectionTable, HoldsTheTwentyFourScenesInOrderWithTheirGlobals) {
  std::set<std::int32_t> identifiers;
  std::int32_t previous = -1;
  std::size_t records = 0;
  for (const RecollectionRecord* r = gRecollectionTable; r->identifier != -1; ++r, ++records) {
    EXPECT_GT(r->identifier, previous);
    previous = r->identifier;
    identifiers.insert(r->identifier);
    EXPECT_EQ(std::string(r->variable), std::string("g_") + r->script);
    EXPECT_LT(std::strlen(r->script) + 4, 24u) << r->script;  // with ".txt", a script name field
  }
  EXPECT_EQ(records, 24u);
  const std::set<std::int32_t> kPositions = {0,  1,  2,  14, 15, 16, 17, 18, 30, 31, 32, 33,
                                             34, 46, 47, 48, 49, 62, 63, 64, 65, 78, 79, 80};
  EXPECT_EQ(identifiers, kPositions);
}

// Each table position on the tab gets frame parts 80 + k and 96 + k; the unlocked part 64 + k
// appears only when that scene's global is nonzero. For example, g_EDB001 is identifier 80, which
// is tab 5, position 0. g_EDY is 15, tab 0, position 15, and -3 still unlocks it. Tab 3 covers 48
// to 63, so its frames are at 0, 1, 14 and 15.
TEST_F(RecollectionTest, GlobalsUnlockScenesAndOnlyTheTablesPositionsGetFrames) {
  struct Case {
    std::uint32_t tab;
    const char* global;  // null: none set
    std::int32_t value;
    std::vector<std::uint32_t> framed;
    std::vector<std::uint32_t> unlocked;
  };
  const Case kCases[] = {
      {0, nullptr, 0, {0, 1, 2, 14, 15}, {}},
      {3, nullptr, 0, {0, 1, 14, 15}, {}},
      {5, "g_EDB001", 1, {0}, {0}},
      {5, "g_EDB001", 0, {0}, {}},
      {5, "g_EDB001x", 1, {0}, {}},
      {5, "EDB001", 1, {0}, {}},  // a local of the same stem is another variable
      {0, "g_EDY", -3, {0, 1, 2, 14, 15}, {15}},
      {2, "g_EDB004", 1, {0, 1, 2, 14, 15}, {14}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.tab) + " " + (c.global ? c.global : "-"));
    // Both stores are cleared so each case sees only its own global.
    game->Interpreter().Variables().ClearGlobals();
    game->Interpreter().Variables().ClearLocals();
    if (c.global != nullptr) SetGlobal(c.global, c.value);
    OpenTab(c.tab);
    EXPECT_EQ(Page().entryCount, 16u);
    for (std::uint32_t k = 0; k < 16; ++k) {
      const bool framed = std::count(c.framed.begin(), c.framed.end(), k) != 0;
      const bool unlocked = std::count(c.unlocked.begin(), c.unlocked.end(), k) != 0;
      EXPECT_EQ(Page().absent[k], framed ? 0u : 1u) << k;
      EXPECT_EQ(Sprite(80 + static_cast<int>(k)) != nullptr, framed) << k;
      EXPECT_EQ(Sprite(96 + static_cast<int>(k)) != nullptr, framed) << k;
      EXPECT_EQ(Page().unlocked[k], unlocked ? 1u : 0u) << k;
      EXPECT_EQ(Sprite(64 + static_cast<int>(k)) != nullptr, unlocked) << k;
    }
    char portrait[40];
    // The portrait's number is the tab plus one; tab 5 shows "chara_change_mem_chara06.rbp".
    std::snprintf(portrait, sizeof portrait, "chara_change_mem_chara0%u.rbp", c.tab + 1);
    EXPECT_EQ(PortraitName(), portrait);
  }
}

// The 26-place ring is made of 16 cells (0 to 15), six tabs (16 to 21) and four buttons (22 to
// 25). Locked cells, the current tab (16 + tab) and the recollection's own button, 24, are
// skipped. On tab 5 only cell 0 is unlocked, so Down goes 0, 16 to 20, skips 21, goes 22, 23,
// skips 24, goes 25, then wraps to 0. With no cursor, Up starts from 25.
TEST_F(RecollectionTest, TheRingSkipsLockedScenesTheCurrentTabAndTheOwnButton) {
  struct Case {
    std::uint32_t tab;
    std::size_t key;
    std::vector<std::uint32_t> cursors;
  };
  const Case kCases[] = {
      {0, INPUT_DOWN, {17, 18, 19, 20, 21, 22, 23, 25, 17}},
      {0, INPUT_UP, {25, 23, 22, 21, 20, 19, 18, 17, 25}},
      {5, INPUT_DOWN, {0, 16, 17, 18, 19, 20, 22, 23, 25, 0}},
  };
  // Set once for all cases; it unlocks only tab 5's cell 0, so tab 0's cells all stay out of the
  // ring.
  SetGlobal("g_EDB001", 1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tab);
    OpenTab(c.tab);
    for (const std::uint32_t expected : c.cursors) {
      Press(c.key);
      EXPECT_EQ(Cursor(), expected);
    }
  }
  // Taps on a locked scene and on the screen's own button take no cursor.
  OpenTab(0);
  TapCell(0);
  EXPECT_EQ(Cursor(), kNoCursor);
  // Button 2 is the recollection's own.
  TapDesign(384 + 2 * 104 + 50, 570);
  EXPECT_EQ(Cursor(), kNoCursor);
}

// Tab 4 is tapped twice to choose it. The page is rebuilt in sub-state 2 with no cursor, then each
// other button leaves: 0 goes to the gallery, 1 to the music room, and 3 to the title at sub-state
// 30. Reopening keeps tab 4.
TEST_F(RecollectionTest, ButtonsLeaveTabsRebuildAndTheScreenReopensOnItsTab) {
  struct Case {
    std::uint32_t button, scene, subState;
  };
  const Case kCases[] = {{0, SCENE_CG_GALLERY, 0}, {1, SCENE_MUSIC_ROOM, 0}, {3, SCENE_TITLE, 30}};
  for (const Case& c : kCases) {
    OpenTab(0);
    TapDesign(26 + 72 * 4 + 30, 500);
    TapDesign(26 + 72 * 4 + 30, 500);
    EXPECT_EQ(game->extras->recollectionTab, 4u);
    EXPECT_EQ(PortraitName(), "chara_change_mem_chara05.rbp");
    EXPECT_EQ(Cursor(), kNoCursor);
    EXPECT_EQ(Sub(), 2u);
    const std::int32_t x = 384 + 104 * static_cast<std::int32_t>(c.button) + 50;
    TapDesign(x, 570);
    TapDesign(x, 570);
    EXPECT_EQ(engine->sceneState, c.scene);
    EXPECT_EQ(Sub(), c.subState);
  }
  game->SetSceneState(SCENE_RECOLLECTION, 0);
  Frame();
  EXPECT_EQ(PortraitName(), "chara_change_mem_chara05.rbp");
  // The title's way into the gallery starts the recollection on tab 0 again.
  engine->sceneState = SCENE_CG_GALLERY;
  game->ClearExtrasSelection();
  EXPECT_EQ(game->extras->recollectionTab, 0u);
}

// Run twice. Music started through game.sound has a record, so channel 0 gets a fade-out. Music
// played straight on the mixer has none, so it does not. Channel 10 keeps playing through the
// fade, and both channels are gone once the fade ends.
TEST_F(RecollectionTest, TheFadeIgnoresInputStopsEverySoundAndStartsTheScene) {
  struct Case {
    bool music;
  };
  for (const Case& c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.music);
    // The script marks that it ran, then waits long enough to stay in the game scene while it is
    // checked.
    UseScripts({{"EVY020.txt", "<Mov started,1>[hold]<TW 100000>"}});
    SetGlobal("g_EVY020", 1);
    // A local set before the replay must be gone once the scene starts.
    game->Interpreter().SetVariable("old_local", 5);
    OpenTab(0);
    game->sound.ClearRecords();
    if (c.music) {
      game->sound.PlayMusic("20", 0, 1);
    } else {
      engine->mixer->Play(0, "20", dir.EnginePath(""), nullptr, 100, 0, 1, 1, 1);  // no record
    }
    engine->mixer->Play(10, "20", dir.EnginePath(""), nullptr, 100, 0, 0, 1, 1);
    ASSERT_NE(engine->mixer->GetChannel(0), nullptr);
    HostClockSetVirtualNow(20000);
    Choose(0);
    ASSERT_NE(Sprite(1), nullptr);
    EXPECT_EQ(Sprite(1)->priority, 1);
    EXPECT_EQ(Sprite(1)->node.opacity, 0);
    EXPECT_EQ(game->sound.music.playing, 0u);
    EXPECT_EQ(engine->mixer->GetChannel(0)->fadeOut, c.music ? 1u : 0u);
    const std::pair<std::uint32_t, std::int32_t> kOpacity[] = {{250, 64}, {500, 128}, {999, 255}};
    for (const auto& [ms, opacity] : kOpacity) {
      HostClockSetVirtualNow(20000 + ms);
      // Nothing reads input while the screen fades.
      TapDesign(384 + 50, 570);
      Press(INPUT_A);
      EXPECT_EQ(Sprite(1)->node.opacity, opacity) << ms;
      EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_RECOLLECTION));
      EXPECT_EQ(Sub(), 20u);
      EXPECT_NE(engine->mixer->GetChannel(10), nullptr);
    }
    HostClockSetVirtualNow(21000);
    Frame();
    EXPECT_EQ(Sub(), 21u);
    // At 1000 ms after the choice, every part 0 to 127 and picture slot 10 are released and both
    // channels are stopped. The next frame enters the game scene with the chosen script, and the
    // frame after that runs its first command.
    for (int part = 0; part < 128; ++part) EXPECT_EQ(Sprite(part), nullptr) << part;
    EXPECT_FALSE(engine->pictureSlots.IsPictureSlotUsed(10));
    EXPECT_EQ(engine->mixer->GetChannel(0), nullptr);
    EXPECT_EQ(engine->mixer->GetChannel(10), nullptr);
    Frame();
    EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_GAME));
    EXPECT_STREQ(game->Interpreter().ScriptName(), "EVY020.txt");
    EXPECT_EQ(game->Interpreter().GetVariable("old_local"), 0);
    Frame();
    EXPECT_EQ(game->Interpreter().GetVariable("started"), 1);
  }
}

// The scene sets a global, then sets the recollection variable and returns. The screen comes back
// at sub-state 0 with locals cleared and the global kept, and the next frame shows tab 1 again
// (portrait 02) at the cursor step.
TEST_F(RecollectionTest, AReplayedScenesReturnComesBackToItsTabWithItsGlobalsKept) {
  UseScripts({{"EVR019.txt", "<Mov g_seen_in_replay,4>" + kReplayEnd}});
  SetGlobal("g_EVR019", 1);
  OpenTab(1);
  HostClockSetVirtualNow(5000);
  Choose(0);
  FinishFadeAt(6000);
  ASSERT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_GAME));
  Frame();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_RECOLLECTION));
  EXPECT_EQ(Sub(), 0u);
  EXPECT_TRUE(game->Interpreter().Variables().Locals().empty());
  EXPECT_EQ(game->Interpreter().GetVariable("g_seen_in_replay"), 4);
  HostClockSetVirtualNow(7000);
  Frame();
  EXPECT_EQ(PortraitName(), "chara_change_mem_chara02.rbp");
  EXPECT_EQ(Page().unlocked[0], 1u);
  EXPECT_EQ(Sub(), 1u);
}

// g_EDY unlocks tab 0, position 15, but no "EDY.txt" exists. Starting fails, the screen returns at
// sub-state 0 on the same tab with no script loaded, and no script is marked seen.
TEST_F(RecollectionTest, ASceneWhoseScriptCannotBeReadComesBackToTheScreen) {
  UseScripts({{"other.txt", kReplayEnd}});
  SetGlobal("g_EDY", 1);
  OpenTab(0);
  HostClockSetVirtualNow(5000);
  Choose(15);
  FinishFadeAt(6000);
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_RECOLLECTION));
  EXPECT_EQ(Sub(), 0u);
  EXPECT_FALSE(game->Interpreter().HasScript());
  EXPECT_EQ(game->extras->recollectionTab, 0u);
  EXPECT_EQ(game->seen.SeenCount(kSeenScripts), 0u);  // nothing marks a scene that never ran
}

}  // namespace
