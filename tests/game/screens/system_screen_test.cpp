// The system screen: sliders, voice levels, toggles and the three buttons.
#include "game/screens/system/system_screen.h"

#include "engine/movie/movie_player.h"
#include "engine/runtime/scene_state.h"
#include "tests/game/screens/game_sub_state.h"
#include "tests/game/screens/screen_fixture.h"

namespace {

// Opens from the game scene at kGameSubState, so leaving can be checked to bring both back; master
// 80 with music and effects at 100 fixes the levels that the volume calls are worked from.
class SystemTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    engine->options[MASTER_VOL] = 80;
    engine->options[MUSIC_VOL] = 100;
    engine->options[SE_VOL] = 100;
    engine->sceneState = SCENE_GAME;
    engine->subState = kGameSubState;
  }
  // Clears the host call log after opening, so Volumes sees only the calls made by the steps that
  // follow.
  void Open() {
    game->EnterSystemScreen();
    HostCallLogTake();
  }
  CSystemScreen& Screen() { return *game->systemScreen; }
  std::vector<std::string> Volumes() { return Only(HostCallLogTake(), {"Volume"}); }
};

TEST_F(SystemTest, FifthMusicCellTwiceSetsFiftyAndUpdatesThePlayingMusic) {
  game->sound.music.playing = 1;
  game->sound.music.level = 90;
  Open();
  // The fifth cell is at x 638 + 12 × 4, plus 6 to hit its middle; one tap only highlights it and
  // leaves the volume at 100.
  Tap(638 + 12 * 4 + 6, 170);
  Frame();
  EXPECT_EQ(Screen().highlight, 84u);
  EXPECT_EQ(engine->options[MUSIC_VOL], 100u);
  Tap(638 + 12 * 4 + 6, 170);
  Frame();
  EXPECT_EQ(engine->options[MUSIC_VOL], 50u);
  EXPECT_EQ(DesignX(425), 686);
  EXPECT_EQ(DesignY(425), 158);
  // 36 agrees with master 80 × music 50 × the playing level 90, over 10000.
  EXPECT_EQ(Volumes(), (std::vector<std::string>{"Volume 0=36"}));
}

TEST_F(SystemTest, EffectCellsSetTenToOneHundredOnPlayingEffects) {
  game->sound.effects[2].playing = 1;
  game->sound.effects[2].level = 50;
  Open();
  DoubleTap(638 + 6, 198);
  EXPECT_EQ(engine->options[SE_VOL], 10u);
  EXPECT_EQ(DesignX(426), 638);
  DoubleTap(638 + 12 * 9 + 6, 198);
  EXPECT_EQ(engine->options[SE_VOL], 100u);
  EXPECT_EQ(DesignX(426), 746);
  // Levels 4 and 40 agree with master 80 × effects 10 or 100 × the effect's level 50, over 10000.
  EXPECT_EQ(Volumes(), (std::vector<std::string>{"Volume 12=4", "Volume 12=40"}));
}

TEST_F(SystemTest, VoiceCellsAtTheCornersSetLevelsAndMoveTheirKnobs) {
  Open();
  const struct { int k, j; } kCorners[] = {{0, 0}, {0, 10}, {8, 0}, {8, 10}, {4, 7}};
  for (const auto& c : kCorners) {
    SCOPED_TRACE(testing::Message() << c.k << "," << c.j);
    engine->options[static_cast<ConfigWord>(CHAR_VOICE_01 + c.k)] = 5;
    // Row k is at y 240 + 27 k and cell j at x 626 + 12 j; the level becomes j itself, from 0 to
    // 10, after starting from 5.
    DoubleTap(626 + 12 * c.j + 6, 240 + 27 * c.k + 12);
    EXPECT_EQ(Screen().highlight, static_cast<std::uint32_t>(100 + 15 * c.k + c.j));
    EXPECT_EQ(engine->options[static_cast<ConfigWord>(CHAR_VOICE_01 + c.k)], static_cast<std::uint32_t>(c.j));
    EXPECT_EQ(DesignX(430 + c.k), 626 + 12 * c.j);
    EXPECT_EQ(DesignY(430 + c.k), 240 + 27 * c.k);
  }
}

TEST_F(SystemTest, KeysCycleTheThreeButtonsOnly) {
  Open();
  const struct {
    InputWord key;
    std::uint32_t highlight;
  } kSteps[] = {{INPUT_UP, 2}, {INPUT_UP, 1}, {INPUT_UP, 0}, {INPUT_UP, 2}, {INPUT_DOWN, 0}, {INPUT_DOWN, 1}};
  // The first Up from no highlight lands on the last button, 2; Up and Down wrap among buttons 0
  // to 2, whose marker part 401 sits at x 508 + 64 × highlight.
  for (const auto& step : kSteps) {
    Press(step.key);
    Frame();
    EXPECT_EQ(Screen().highlight, step.highlight);
    ASSERT_NE(Sprite(401), nullptr);
    EXPECT_EQ(DesignX(401), 508 + 64 * static_cast<std::int32_t>(step.highlight));
  }
  // From a tapped slider cell the keys land on a button again.
  Tap(638 + 6, 170);
  Frame();
  EXPECT_EQ(Sprite(401), nullptr);
  Press(INPUT_UP);
  Frame();
  EXPECT_EQ(Screen().highlight, 2u);
  Tap(638 + 6, 170);
  Frame();
  Press(INPUT_DOWN);
  Frame();
  EXPECT_EQ(Screen().highlight, 0u);
  // The single taps on the cell only highlighted it, so the music volume is still 100.
  EXPECT_EQ(engine->options[MUSIC_VOL], 100u);
}

TEST_F(SystemTest, TogglesFlipReadSkipAndTheSceneSkipVariable) {
  engine->options[READ_SKIP] = 0;
  Open();
  // The read-skip marker, part 410, sits on the row for the current value: y 357 for 0 and 336 for
  // 1, with the rows tapped 10 design pixels below those tops.
  EXPECT_EQ(DesignY(410), 357);
  DoubleTap(150, 346);  // the row the marker does not show
  EXPECT_EQ(engine->options[READ_SKIP], 1u);
  EXPECT_EQ(DesignY(410), 336);
  DoubleTap(150, 367);
  EXPECT_EQ(engine->options[READ_SKIP], 0u);

  ScriptVariables& variables = game->Interpreter().Variables();
  // The scene-skip toggle works the same way on kSceneSkipVariable, with marker 411 at 253 for 0
  // and 232 for 1.
  EXPECT_EQ(DesignY(411), 253);
  DoubleTap(380, 242);
  EXPECT_EQ(variables.Get(kSceneSkipVariable), 1);
  EXPECT_EQ(DesignY(411), 232);
  DoubleTap(380, 263);
  EXPECT_EQ(variables.Get(kSceneSkipVariable), 0);
}

TEST_F(SystemTest, BackRestoresTheSceneAndTheWindow) {
  game->frames.ShowMessageWindow(1);
  Open();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_SYSTEM));
  EXPECT_EQ(game->frames.shown, 0u);
  DoubleTap(540, 570);
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_GAME));
  EXPECT_EQ(engine->subState, kGameSubState);
  EXPECT_EQ(game->frames.shown, 1u);
  // Leaving frees parts 400 to 439 and pictures 160 to 164.
  for (int part = 400; part <= 439; ++part) EXPECT_EQ(Sprite(part), nullptr) << part;
  for (int picture = 160; picture <= 164; ++picture) EXPECT_EQ(engine->pictureSlots.Get(picture), nullptr);
}

TEST_F(SystemTest, CancelGoesBackLeavingAHiddenWindowHidden) {
  game->frames.ShowMessageWindow(0);
  Open();
  Press(INPUT_A);
  Frame();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_GAME));
  EXPECT_EQ(game->frames.shown, 0u);
}

TEST_F(SystemTest, QuitStopsTheMovieAndEndsThatFrame) {
  engine->backBuffer->AttachMovie(std::make_unique<CMoviePlayer>());
  Open();
  // Up from no highlight lands on button 2, the quit button.
  Press(INPUT_UP);
  Frame();
  Press(INPUT_C);  // C on the highlighted quit button
  Frame();
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_QUIT));
  EXPECT_EQ(engine->subState, static_cast<std::uint32_t>(SCENE_QUIT));
  EXPECT_FALSE(engine->backBuffer->IsMoviePlaying());
}

TEST_F(SystemTest, TitleButtonReturnsToTheTitle) {
  Open();
  DoubleTap(600, 570);
  EXPECT_EQ(engine->sceneState, static_cast<std::uint32_t>(SCENE_TITLE));
}

}  // namespace
