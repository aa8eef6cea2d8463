// Each screen of the extras bar queues the pictures the bar's other screens
// open with, so a change of screen copies them from the cache.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/screens/extras/extras_fixture.h"

namespace {

class ExtrasDecodeAheadTest : public ExtrasTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(ExtrasDecodeAheadTest, EveryScreenOfTheBarIsDecodedWhileOneShows) {
  Open(0, 0, GetParam());
  CPictureSlots& pictures = engine->pictureSlots;
  while (pictures.DecodeAheadStep()) {
  }
  for (const char* name : {kGalleryBackground, kMusicRoomBackground, kMusicRoomLabels, kRecollectionBackground}) {
    const std::string entry = std::string(name) + ".rbp";
    SCOPED_TRACE(entry);
    std::string archive;
    ASSERT_EQ(pictures.FindPictureArchive(entry.c_str(), &archive), 0);
    EXPECT_NE(pictures.Cache().Holds(archive, entry.c_str()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ExtrasDecodeAheadTest,
                         ::testing::Values(SCENE_CG_GALLERY, SCENE_MUSIC_ROOM, SCENE_RECOLLECTION));

}  // namespace
