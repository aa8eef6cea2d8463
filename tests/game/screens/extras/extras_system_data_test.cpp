// What the extras take from "system.dat" as the game reads it at start-up:
// the pictures' seen-list unlocks the gallery, the globals the recollection
// (and the title's variant); a damaged file unlocks what reads whole before
// its damage.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/screens/extras/cg_gallery_table.h"
#include "game/screens/title/title_screen.h"
#include "game/stores/system_data.h"
#include "tests/game/screens/extras/extras_fixture.h"
#include "tests/support/hand_made_system_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::vector<HandMadeGlobal> kGlobals = {{"g_EDB001", 1}, {"g_EVY020", 0}, {"g_clear_flg", 1}};
// "EVC002b" without ".bmp" and a picture name in the scripts' list unlock
// nothing; letter case does not matter.
const std::vector<std::string> kPictures = {"EVC003b-2.bmp", "evc003B-4.BMP", "EVC002b", "EDY-3.bmp"};
const std::vector<std::string> kScripts = {"EVC002b.bmp", "main.txt"};

class ExtrasSystemDataTest : public ExtrasTest {
 protected:
  void SetUp() override {
    ExtrasTest::SetUp();
    engine->saveFolder = dir.EnginePath("");
  }
  // The game's start-up read of the save folder.
  void StartUp(const Bytes* file) {
    if (file != nullptr) dir.WriteFile("system.dat", *file);
    std::unique_ptr<CGameApp> app = MakeGameApp();
    game->LoadConfigAndBuildMenu(*app);
  }
  std::uint32_t TitleVariant() {
    game->SetSceneState(SCENE_TITLE, TITLE_SET_UP);
    Frame();
    return game->title->variant;
  }
  // Every track position the keys reach in the music room.
  std::uint32_t ReachableTracks() {
    Open(0, 0, SCENE_MUSIC_ROOM);
    std::uint32_t reached = 0;
    for (std::uint32_t i = 0; i < kMusicTracks; ++i) {
      Press(INPUT_DOWN);
      if (game->extras->musicCursor == i) ++reached;
    }
    return reached;
  }
};

TEST_F(ExtrasSystemDataTest, AHandMadeFileUnlocksWhatItNamesAndNothingElse) {
  const Bytes file = HandMadeSystemData(kGlobals, kPictures, kScripts);
  StartUp(&file);
  const GalleryPage& page = game->extras->gallery;
  game->cgGallery->SetUp(0, 0);
  EXPECT_EQ(page.filled[0], 0u);
  EXPECT_EQ(page.filled[1], 1u);
  EXPECT_STREQ(page.names[16], "EVC003b-2");
  EXPECT_STREQ(page.names[17], "EVC003b-4");
  EXPECT_STREQ(page.names[18], "");
  game->cgGallery->SetUp(0, 1);
  EXPECT_STREQ(page.names[3 * 16], "EDY-3");
  game->recollectionScreen->SetUp(5);
  EXPECT_EQ(game->extras->recollection.unlocked[0], 1u);
  game->recollectionScreen->SetUp(0);
  for (std::uint32_t k = 0; k < 16; ++k) EXPECT_EQ(game->extras->recollection.unlocked[k], 0u) << k;
  EXPECT_EQ(TitleVariant(), 1u);
  EXPECT_EQ(ReachableTracks(), kMusicTracks);
}

TEST_F(ExtrasSystemDataTest, AFullPicturesListStillUnlocksItsLastName) {
  std::vector<std::string> pictures;
  for (std::uint32_t i = 0; i + 1 < kSeenEntryCount; ++i) pictures.push_back("seen" + std::to_string(i) + ".bmp");
  pictures.push_back("EVC002b.bmp");
  const Bytes file = HandMadeSystemData({}, pictures, {});
  StartUp(&file);
  ASSERT_EQ(game->seen.SeenCount(kSeenPictures), kSeenEntryCount);
  game->cgGallery->SetUp(0, 0);
  EXPECT_EQ(game->extras->gallery.filled[0], 1u);
  EXPECT_EQ(ReachableTracks(), kMusicTracks);
}

// Damaged: cut anywhere, or a count beyond what the file holds. What reads
// whole before the damage (globals, then each seen-list) unlocks what it
// names; nothing after it does, and the file is kept aside.
TEST_F(ExtrasSystemDataTest, ADamagedFileUnlocksOnlyWhatReadsWholeAndIsKeptAside) {
  const Bytes whole = HandMadeSystemData(kGlobals, kPictures, kScripts);
  // Where each part ends: every empty seen-list or read-mark block is a
  // count and a byte length.
  const std::size_t globalsEnd = HandMadeSystemData(kGlobals, {}, {}).size() - 3 * 8;
  const std::size_t picturesEnd = HandMadeSystemData(kGlobals, kPictures, {}).size() - 2 * 8;
  const std::size_t scriptsEnd = whole.size() - 8;
  struct Case {
    Bytes bytes;
    std::size_t wholeUpTo;  // the damage's place: parts ending at or before it read whole
  };
  std::vector<Case> cases;
  for (std::size_t size = 0; size < whole.size(); ++size)
    cases.push_back({Bytes(whole.begin(), whole.begin() + size), size});
  for (const std::size_t countAt : {std::size_t{4}, globalsEnd, scriptsEnd}) {
    Bytes forged = whole;
    forged[countAt + 1] = 0x01;  // 256 more
    cases.push_back({forged, countAt});
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    game.reset();
    game = std::make_unique<CGame>(*engine);
    std::remove(dir.HostPath("system.dat.bad").c_str());
    StartUp(&c.bytes);
    const bool globals = c.wholeUpTo >= globalsEnd;
    EXPECT_EQ(game->Interpreter().Variables().Globals().size(), globals ? kGlobals.size() : 0u);
    EXPECT_EQ(game->seen.SeenCount(kSeenPictures), c.wholeUpTo >= picturesEnd ? kPictures.size() : 0u);
    EXPECT_EQ(game->seen.SeenCount(kSeenScripts), c.wholeUpTo >= scriptsEnd ? kScripts.size() : 0u);
    game->cgGallery->SetUp(0, 0);
    EXPECT_EQ(game->extras->gallery.filled[1], c.wholeUpTo >= picturesEnd ? 1u : 0u);
    game->recollectionScreen->SetUp(5);
    EXPECT_EQ(game->extras->recollection.unlocked[0], globals ? 1u : 0u);
    EXPECT_EQ(TitleVariant(), globals ? 1u : 0u);
    EXPECT_EQ(dir.ReadFile("system.dat.bad").value_or(""), std::string(c.bytes.begin(), c.bytes.end()));
  }
  // No file at all: the ordinary title, and the music room offers every track.
  game.reset();
  game = std::make_unique<CGame>(*engine);
  std::remove(dir.HostPath("system.dat").c_str());
  StartUp(nullptr);
  EXPECT_TRUE(game->Interpreter().Variables().Globals().empty());
  EXPECT_EQ(TitleVariant(), 0u);
  EXPECT_EQ(ReachableTracks(), kMusicTracks);
}

}  // namespace
