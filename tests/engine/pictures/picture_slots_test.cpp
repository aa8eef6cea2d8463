/*
 * Tests CPictureSlots, which loads RBP pictures from two MLZ archives into numbered slots, along
 * with the design-space rectangle helpers. The fixture writes pict.mlz with good, truncated,
 * four-byte and zeroed entries, and pict2.mlz with two more. Each good picture has a distinct
 * width, so WidthIn tells which entry a slot holds. Loads return the archive index or -1, and
 * failures go to the shared status_ word and to stderr, which tests capture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/pictures/picture_design_space.h"
#include "engine/pictures/picture_slots.h"
#include "engine/pictures/rbp_format.h"
#include "engine/shell/game_engine.h"
#include "tests/engine/pictures/picture_fixtures.h"
#include "tools/mlz_pack/mlz_writer.h"

namespace {

// A two-row gradient whose width alone marks which entry it is.
std::vector<std::uint8_t> Picture(std::uint32_t width) {
  return BuildRbpFile(MakeGradientPicture(width, 2), {kRbpKindRgb565, 0, 0});
}

class PictureSlots : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    // One byte short of its full size; stub keeps only the first four bytes, and zeroed is all
    // zero bytes of the same size.
    std::vector<std::uint8_t> damaged = Picture(3);
    damaged.resize(damaged.size() - 1);
    dir_.WriteFile(
        "pict.mlz",
        BuildMlzArchive({{"bg00.rbp", Picture(1), true},
                         {"both.rbp", Picture(2), false},
                         {"broken.rbp", damaged, false},
                         {"stub.rbp", std::vector<std::uint8_t>(damaged.begin(), damaged.begin() + 4), false},
                         {"zeroed.rbp", std::vector<std::uint8_t>(damaged.size(), 0), false}},
                        '2'));
    dir_.WriteFile("pict2.mlz", BuildMlzArchive({{"BG01.rbp", Picture(4), true}, {"both.rbp", Picture(5), true}}, '3'));
    std::filesystem::create_directories(dir_.HostPath("save"));
    slots_.SetArchivePaths(dir_.EnginePath("pict.mlz").c_str(), dir_.EnginePath("pict2.mlz").c_str());
    slots_.SetSaveFolder(dir_.EnginePath("save/").c_str());
  }

  std::uint32_t WidthIn(int slot) const { return slots_.Get(slot) ? slots_.Get(slot)->width : 0; }

  // Declared before slots_ so it is initialised first; slots_ reports failure codes into it.
  std::uint32_t status_ = 0;
  CPictureSlots slots_{status_};
};

TEST_F(PictureSlots, SearchesTheArchivesInEitherOrder) {
  std::string path;
  // The result is 0 for pict.mlz, 1 for pict2.mlz and -1 for neither, and the SecondFirst form
  // searches pict2.mlz first. Names match regardless of case, and the path pointer may be null.
  EXPECT_EQ(slots_.FindPictureArchive("both.rbp", &path), 0);
  EXPECT_EQ(path, dir_.EnginePath("pict.mlz"));
  EXPECT_EQ(slots_.FindPictureArchiveSecondFirst("both.rbp", &path), 1);
  EXPECT_EQ(path, dir_.EnginePath("pict2.mlz"));
  EXPECT_EQ(slots_.FindPictureArchive("bg01.RBP", &path), 1);
  EXPECT_EQ(slots_.FindPictureArchiveSecondFirst("bg00.rbp", nullptr), 0);
  EXPECT_EQ(slots_.FindPictureArchive("none.rbp", nullptr), -1);

  int a = 1, b = 1;
  // A bare name gets .rbp, and another extension (both.bmp) is replaced by it. Passing 1 as the
  // third argument yields a parts sheet, and loading into a used slot replaces its picture.
  EXPECT_EQ(slots_.LoadPictureSlot(3, "bg01", 0, &a, &b), 1);
  EXPECT_EQ(WidthIn(3), 4u);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(slots_.LoadPictureSlot(4, "both.bmp", 1, nullptr, nullptr), 0);
  EXPECT_EQ(WidthIn(4), 2u);
  EXPECT_EQ(slots_.Get(4)->flags, kPictureFlagPartsSheet);
  EXPECT_EQ(slots_.LoadPictureSlotSecondFirst(4, "both", 0, nullptr, nullptr), 1);
  EXPECT_EQ(WidthIn(4), 5u);
  EXPECT_EQ(slots_.LoadPictureSlotSecondFirst(5, "bg00", 0, nullptr, nullptr), 0);
  EXPECT_EQ(WidthIn(5), 1u);
  EXPECT_EQ(status_, 0u);
}

// A name in neither archive returns -1 and empties a slot that held bg00, without touching
// status_; an overlong name counts as missing.
TEST_F(PictureSlots, MissingPictureEmptiesTheSlotQuietly) {
  ASSERT_EQ(slots_.LoadPictureSlot(7, "bg00", 0, nullptr, nullptr), 0);
  EXPECT_EQ(slots_.LoadPictureSlot(7, "absent", 0, nullptr, nullptr), -1);
  EXPECT_EQ(slots_.IsPictureSlotUsed(7), 0);
  EXPECT_EQ(slots_.LoadPictureSlot(8, std::string(200, 'q').c_str(), 0, nullptr, nullptr), -1);
  EXPECT_EQ(status_, 0u);
}

// Damaged entries still return the archive index 0, but they set STATUS_PICTURE_FAILED, print the
// entry, archive and reason, and leave the slot used with null pixels.
TEST_F(PictureSlots, DamagedPictureStopsTheEngineAndNamesItselfAndWhy) {
  const struct {
    const char* name;
    const char* why;
  } kDamaged[] = {{"broken", "shorter than its header says"}, {"stub", "its header is damaged"}};
  for (const auto& picture : kDamaged) {
    SCOPED_TRACE(picture.name);
    status_ = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(slots_.LoadPictureSlot(9, picture.name, 0, nullptr, nullptr), 0);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status_, STATUS_PICTURE_FAILED);
    EXPECT_NE(message.find(std::string(picture.name) + ".rbp"), std::string::npos) << message;
    EXPECT_NE(message.find("pict.mlz"), std::string::npos) << message;
    EXPECT_NE(message.find(picture.why), std::string::npos) << message;
    ASSERT_TRUE(slots_.IsPictureSlotUsed(9));
    EXPECT_EQ(slots_.Get(9)->pixels, nullptr);
  }
  // A later good load clears the reason.
  EXPECT_EQ(slots_.LoadPictureSlot(9, "bg00", 0, nullptr, nullptr), 0);
  EXPECT_EQ(slots_.Get(9)->loadFailure, nullptr);
}

// A stored picture zeroed in place loads as nothing (no kind the engine
// draws): where a screen needs it, it is said once a name, as a missing one
// is, and the game goes on.
TEST_F(PictureSlots, AZeroedPictureAScreenNeedsIsSaidOnce) {
  testing::internal::CaptureStderr();
  // The same picture named with and without .rbp is reported once for the screen. A good picture
  // and a plain LoadPictureSlot print nothing, and status_ stays 0, unlike for damage.
  EXPECT_EQ(slots_.LoadNeededPicture(9, "zeroed", 0, "title"), 0);
  EXPECT_EQ(slots_.LoadNeededPicture(9, "zeroed.rbp", 0, "title"), 0);
  EXPECT_EQ(slots_.LoadNeededPicture(10, "bg00", 0, "title"), 0);
  EXPECT_EQ(slots_.LoadPictureSlot(11, "zeroed", 0, nullptr, nullptr), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "title: picture \"zeroed.rbp\" in \"" + dir_.HostPath("pict.mlz") +
                      "\" shows nothing: its header is damaged (no picture kind); nothing is shown in its place\n");
  EXPECT_EQ(slots_.Get(9)->pixelKind, static_cast<std::uint32_t>(kPixelKindEmpty));
  EXPECT_EQ(status_, 0u);
}

TEST_F(PictureSlots, SlotNumbersOutsideTheTableAreIgnored) {
  // Slot 255 is accepted, but 256, -1 and 100000 are not: loads return -1, thumbnails return 0,
  // freeing does nothing and Get gives null, all without setting a status.
  ASSERT_EQ(slots_.LoadPictureSlot(255, "bg00", 0, nullptr, nullptr), 0);
  for (const int slot : {256, -1, 100000}) {
    EXPECT_EQ(slots_.LoadPictureSlot(slot, "bg00", 0, nullptr, nullptr), -1);
    EXPECT_EQ(slots_.LoadPictureSlotSecondFirst(slot, "bg00", 0, nullptr, nullptr), -1);
    EXPECT_EQ(slots_.LoadThumbnailSlot(slot, 0, nullptr, nullptr, nullptr), 0);
    slots_.FreePictureSlot(slot);
    EXPECT_EQ(slots_.IsPictureSlotUsed(slot), 0);
    EXPECT_EQ(slots_.Get(slot), nullptr);
  }
  EXPECT_EQ(status_, 0u);

  testing::internal::CaptureStderr();
  // Blank creation outside the table does report: it sets STATUS_BLANK_HIGH_SLOT for -1 as well as
  // 256, names the slot, and leaves slot 255 intact.
  slots_.CreateBlankPictureSlot(256, 100, 100);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status_, STATUS_BLANK_HIGH_SLOT);
  EXPECT_NE(message.find("slot 256"), std::string::npos) << message;
  status_ = 0;
  slots_.CreateBlankPictureSlot(-1, 100, 100);
  EXPECT_EQ(status_, STATUS_BLANK_HIGH_SLOT);
  EXPECT_EQ(WidthIn(255), 1u);
}

TEST_F(PictureSlots, BlankPicturesAreTransparentBlackInScreenPixels) {
  struct Case {
    std::int32_t screenW, screenH, designW, designH;
    std::uint32_t width, height;
  };
  // Sizes are in design units and scale by screen over 800x600: on 320x240 that is 0.4, so 100x50
  // becomes 40x20 and 3x3 becomes 1x1.
  for (const Case c :
       {Case{640, 480, 800, 600, 640, 480}, Case{320, 240, 100, 50, 40, 20}, Case{320, 240, 3, 3, 1, 1}}) {
    SetScreenSize(c.screenW, c.screenH);
    slots_.CreateBlankPictureSlot(12, c.designW, c.designH);
    const CImage* image = slots_.Get(12);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->pixelKind, kPixelKindRgb565Alpha);
    const std::size_t count = std::size_t{c.width} * c.height;
    EXPECT_EQ(std::count(image->GetPixels(), image->GetPixels() + count, 0), static_cast<std::ptrdiff_t>(count));
    EXPECT_EQ(std::count(image->alphaPlane, image->alphaPlane + count, 0), static_cast<std::ptrdiff_t>(count));
  }
  EXPECT_EQ(status_, 0u);
}

TEST_F(PictureSlots, ThumbnailSlotsCountSavesFromOne) {
  const std::vector<std::uint8_t> file =
      MakeSaveFile("line", ThumbnailBytes(std::vector<std::uint16_t>(16 * 12, 0x1234), 16, 12, 8, 6));
  dir_.WriteFile("save/save012.dat", file);

  char text[kSaveTextSize] = {};
  // Save index 11 reads save012.dat, so numbering starts at one; index 0 would need the absent
  // save001.dat, so it returns 0 and empties slot 160.
  EXPECT_EQ(slots_.LoadThumbnailSlot(160, 11, text, nullptr, nullptr), 1);
  EXPECT_EQ(WidthIn(160), 8u);
  EXPECT_STREQ(text, "line");
  EXPECT_EQ(slots_.LoadThumbnailSlot(160, 0, text, nullptr, nullptr), 0);
  EXPECT_FALSE(slots_.IsPictureSlotUsed(160));
}

TEST_F(PictureSlots, FreeingEmptiesSlots) {
  slots_.LoadPictureSlot(1, "bg00", 0, nullptr, nullptr);
  slots_.LoadPictureSlot(2, "bg00", 0, nullptr, nullptr);
  // Freeing twice is harmless, and FreeAllPictureSlots empties any slot still in use.
  slots_.FreePictureSlot(1);
  slots_.FreePictureSlot(1);
  EXPECT_FALSE(slots_.IsPictureSlotUsed(1));
  EXPECT_TRUE(slots_.IsPictureSlotUsed(2));
  slots_.FreeAllPictureSlots();
  EXPECT_FALSE(slots_.IsPictureSlotUsed(2));
}

class DesignSpace : public PictureTest {};

// The table matches scaling x and width separately and dropping fractions, with right being left
// plus scaled width. On 640x480, (100, 50, 201, 99) gives right 80 + 160 = 240 and bottom 40 + 79
// = 119, and a 1x1 rectangle scales to nothing.
TEST_F(DesignSpace, RectanglesScaleToEachScreen) {
  struct Case {
    std::int32_t screenW, screenH, x, y, w, h;
    RECT expected;
  };
  // clang-format off
  const Case cases[] = {
      {320, 240, 0, 0, 800, 600, {0, 0, 320, 240}},
      {320, 240, 1, 1, 1, 1, {0, 0, 0, 0}},
      {640, 480, 0, 0, 800, 600, {0, 0, 640, 480}},
      {640, 480, 1, 1, 1, 1, {0, 0, 0, 0}},
      {640, 480, 100, 50, 201, 99, {80, 40, 240, 119}},
      {320, 240, 799, 599, 3, 3, {319, 239, 320, 240}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SetScreenSize(c.screenW, c.screenH);
    const RECT r = DesignRectToScreen(c.x, c.y, c.w, c.h);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
        << c.screenW << ": " << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

TEST_F(DesignSpace, StylusHitIncludesTheRightAndBottomEdges) {
  SetScreenSize(320, 240);
  // (100, 100, 200, 100) design is (40, 40, 80, 40) on this screen.
  EXPECT_TRUE(IsPointInDesignRect(40, 40, 100, 100, 200, 100));
  EXPECT_TRUE(IsPointInDesignRect(120, 80, 100, 100, 200, 100));
  EXPECT_FALSE(IsPointInDesignRect(121, 80, 100, 100, 200, 100));
  EXPECT_FALSE(IsPointInDesignRect(120, 81, 100, 100, 200, 100));
  EXPECT_FALSE(IsPointInDesignRect(39, 40, 100, 100, 200, 100));
  // Here the rectangle is (80, 80, 160, 80), so x 240 and y 160 lie on its right and bottom edges.
  SetScreenSize(640, 480);
  EXPECT_TRUE(IsPointInDesignRect(240, 160, 100, 100, 200, 100));
  EXPECT_FALSE(IsPointInDesignRect(241, 160, 100, 100, 200, 100));
}

}  // namespace
