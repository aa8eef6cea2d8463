/*
 * Tests that CPictureSlots, through its CPictureCache, hands back pictures identical to a fresh
 * decode even after the archives are deleted. It also tests that decoding ahead fills that cache
 * without reporting failures, and that a name in the second archive is kept apart from the same
 * name in the first. The fixture writes two MLZ archives holding RBP pictures of several pixel
 * kinds, plus a truncated entry. A last test drives CPictureCache directly: a byte budget,
 * least-recently-used eviction, lookups that ignore case, and replacement.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/pictures/picture_cache.h"
#include "engine/pictures/picture_slots.h"
#include "engine/pictures/rbp_format.h"
#include "tests/engine/pictures/picture_fixtures.h"
#include "tools/mlz_pack/mlz_writer.h"
#include "tools/rbp_make/jbp_picture.h"

namespace {

// What a slot's picture shows: its sizes, name, flags, pixels and alpha.
struct Shown {
  std::uint32_t width = 0, height = 0;
  std::int32_t designWidth = 0, designHeight = 0;
  std::string name;
  std::uint32_t flags = 0, kind = 0;
  std::vector<std::uint16_t> pixels;
  std::vector<std::uint8_t> alpha;
  bool operator==(const Shown&) const = default;
};

// A null picture gives an all-default Shown, so two missing pictures compare equal.
Shown ShownBy(const CImage* picture) {
  Shown shown;
  if (picture == nullptr) return shown;
  // Pixels and alpha are both read as width x height values.
  const std::size_t count = std::size_t{picture->width} * picture->height;
  shown = {picture->width,
           picture->height,
           picture->designWidth,
           picture->designHeight,
           picture->name,
           picture->flags,
           picture->pixelKind,
           {},
           {}};
  // A plane that is not there stays empty instead of being read.
  if (picture->pixels != nullptr) shown.pixels.assign(picture->GetPixels(), picture->GetPixels() + count);
  if (picture->alphaPlane != nullptr) shown.alpha.assign(picture->alphaPlane, picture->alphaPlane + count);
  return shown;
}

class PictureCacheSlots : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    SourcePicture alpha = MakeGradientPicture(40, 24);
    // A valid 4 x 4 file with its last byte dropped, so decoding it fails.
    std::vector<std::uint8_t> damaged = BuildRbpFile(MakeGradientPicture(4, 4), {kRbpKindRgb565, 0, 0});
    damaged.resize(damaged.size() - 1);
    dir_.WriteFile(
        "pict.mlz",
        BuildMlzArchive({{"still.rbp", BuildRbpFile(alpha, {kRbpKindJbp, 50, 30}, CodeJbpPictureRecord), false},
                         {"parts.rbp", BuildRbpFile(alpha, {kRbpKindJbpAlpha, 50, 30}, CodeJbpPictureRecord), true},
                         {"plain.rbp", BuildRbpFile(alpha, {kRbpKindRgb565Alpha, 9, 4}), true},
                         {"broken.rbp", damaged, false}},
                        '2'));
    // The second archive holds only other.rbp, so that picture is found only there.
    dir_.WriteFile("pict2.mlz",
                   BuildMlzArchive({{"other.rbp", BuildRbpFile(alpha, {kRbpKindRgb565, 0, 0}), true}}, '3'));
    Point(slots_);
    Point(fresh_);
  }

  void Point(CPictureSlots& slots) {
    slots.SetArchivePaths(dir_.EnginePath("pict.mlz").c_str(), dir_.EnginePath("pict2.mlz").c_str());
  }

  // The picture as a load with no cache behind it decodes it.
  Shown Decoded(const char* name, int parts) {
    // A separate slot set with its own status word, so this reference decode leaves status_ alone.
    CPictureSlots slots(freshStatus_);
    Point(slots);
    // The load is expected to return a non-negative value.
    EXPECT_GE(slots.LoadPictureSlot(0, name, parts, nullptr, nullptr), 0);
    return ShownBy(slots.Get(0));
  }

  // From here on the archives' bytes cannot be read: only kept pictures load.
  void RemoveArchives() {
    std::filesystem::remove(dir_.HostPath("pict.mlz"));
    std::filesystem::remove(dir_.HostPath("pict2.mlz"));
  }

  // The status words are declared before the slot sets, so they already exist when slots_ and
  // fresh_ are built from them.
  std::uint32_t status_ = 0;
  std::uint32_t freshStatus_ = 0;
  CPictureSlots slots_{status_};
  CPictureSlots fresh_{freshStatus_};
};

TEST_F(PictureCacheSlots, ALoadedPictureComesBackWithTheSamePixelsWithoutTheArchive) {
  const struct {
    const char* name;
    const char* askedAgain;
    int parts;
  } kPictures[] = {{"still", "STILL.bmp", 0}, {"parts", "parts", 1}, {"plain", "plain", 0}, {"other", "other", 1}};
  std::vector<Shown> decoded;
  for (const auto& picture : kPictures) {
    // The reference is a fresh decode with exactly the name and parts value of the later request.
    decoded.push_back(Decoded(picture.askedAgain, !picture.parts));
    ASSERT_GE(slots_.LoadPictureSlot(1, picture.name, picture.parts, nullptr, nullptr), 0);
  }
  // What a screen does to its copy stays with that copy.
  slots_.Get(1)->InvertColors();
  RemoveArchives();
  for (std::size_t i = 0; i < std::size(kPictures); ++i) {
    SCOPED_TRACE(kPictures[i].name);
    int a = -1, b = -1;
    EXPECT_GE(slots_.LoadPictureSlot(2, kPictures[i].askedAgain, !kPictures[i].parts, &a, &b), 0);
    EXPECT_EQ(ShownBy(slots_.Get(2)), decoded[i]);
    // A picture from the cache comes back with no effect applied.
    EXPECT_EQ(slots_.Get(2)->effectState, kEffectNone);
    // The header's free values, 0 in these files, come back as from the file.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
  }
  // None of these loads may set a failure status.
  EXPECT_EQ(status_, 0u);
}

TEST_F(PictureCacheSlots, PicturesDecodedAheadAreTheOnesShownAndAreDecodedOnce) {
  const Shown still = Decoded("still", 0);
  const Shown parts = Decoded("parts", 1);
  // The queue holds a duplicate by case, a duplicate by extension, a name no archive holds and the
  // damaged entry.
  for (const char* name : {"still", "absent", "parts.bmp", "STILL", "broken"}) slots_.DecodeAhead(name);
  EXPECT_EQ(slots_.DecodeAheadStep(), 1);  // still
  EXPECT_EQ(slots_.DecodeAheadStep(), 1);  // parts; the absent one costs nothing
  EXPECT_EQ(slots_.DecodeAheadStep(), 1);  // broken, which is not kept; STILL is kept already
  EXPECT_EQ(slots_.DecodeAheadStep(), 0);
  // Damage found ahead is for the screen's own load to report.
  EXPECT_EQ(status_, 0u);
  EXPECT_TRUE(slots_.Cache().Holds(dir_.EnginePath("pict.mlz"), "still.rbp"));
  EXPECT_FALSE(slots_.Cache().Holds(dir_.EnginePath("pict.mlz"), "broken.rbp"));
  // Decoding ahead fills no slot.
  EXPECT_EQ(slots_.IsPictureSlotUsed(0), 0);

  RemoveArchives();
  // With the archives gone, both pictures must come from what the decode-ahead kept.
  EXPECT_EQ(slots_.LoadPictureSlot(3, "still", 0, nullptr, nullptr), 0);
  EXPECT_EQ(ShownBy(slots_.Get(3)), still);
  EXPECT_EQ(slots_.LoadPictureSlot(4, "parts", 1, nullptr, nullptr), 0);
  EXPECT_EQ(ShownBy(slots_.Get(4)), parts);
  EXPECT_EQ(status_, 0u);
  testing::internal::CaptureStderr();
  // Broken was never kept and its archive is gone, so the load fails and sets the status; whatever
  // it writes to stderr is captured and thrown away.
  EXPECT_EQ(slots_.LoadPictureSlot(5, "broken", 0, nullptr, nullptr), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(status_, STATUS_PICTURE_FAILED);
}

TEST_F(PictureCacheSlots, TheSecondArchiveKeepsItsOwnCopy) {
  // Replaces the second archive so that it also holds a still, 8 wide against 40 in the first.
  dir_.WriteFile(
      "pict2.mlz",
      BuildMlzArchive({{"still.rbp", BuildRbpFile(MakeGradientPicture(8, 8), {kRbpKindRgb565, 0, 0}), true}}, '3'));
  ASSERT_EQ(slots_.LoadPictureSlot(1, "still", 0, nullptr, nullptr), 0);
  // The widths checked next show which archive each slot's copy came from.
  ASSERT_EQ(slots_.LoadPictureSlotSecondFirst(2, "still", 0, nullptr, nullptr), 1);
  EXPECT_EQ(slots_.Get(1)->width, 40u);
  EXPECT_EQ(slots_.Get(2)->width, 8u);
  RemoveArchives();
  // After the files are deleted, the second-archive copy still comes back, because each archive's
  // picture is kept under its own archive.
  EXPECT_EQ(slots_.LoadPictureSlotSecondFirst(3, "still", 0, nullptr, nullptr), 1);
  EXPECT_EQ(ShownBy(slots_.Get(3)), ShownBy(slots_.Get(2)));
}

// A blank picture of w x h screen pixels with alpha, named name.
std::unique_ptr<CImage> Blank(const char* name, std::uint32_t w, std::uint8_t fill) {
  auto picture = std::make_unique<CImage>();
  // CreateBlank returns 1 on success; the height is always 10 and fill sets every pixel and alpha
  // value.
  EXPECT_EQ(picture->CreateBlank(w, 10, fill, 0), 1);
  std::strcpy(picture->name, name);
  return picture;
}

TEST_F(PictureTest, TheCacheLetsTheLeastRecentlyUsedGoFirst) {
  // Room for three pictures of 10 x 10 with alpha.
  CPictureCache cache(900);
  cache.Keep("a.mlz", *Blank("one.rbp", 10, 1), 0, 0);
  cache.Keep("a.mlz", *Blank("two.rbp", 10, 2), 0, 0);
  cache.Keep("a.mlz", *Blank("three.rbp", 10, 3), 0, 0);
  EXPECT_EQ(cache.HeldBytes(), 900u);
  CImage copy;
  // Both names are matched without case, and the copy takes the name as asked.
  ASSERT_EQ(cache.CopyInto("A.MLZ", "ONE.rbp", copy, nullptr, nullptr), 1);
  // A fill of 1 puts 1 in both bytes of each 16-bit pixel.
  EXPECT_EQ(copy.GetPixels()[99], 0x0101);
  EXPECT_STREQ(copy.name, "ONE.rbp");
  // Copying one moved it forward in the use order, so keeping four pushes out two, the least
  // recently used.
  cache.Keep("a.mlz", *Blank("four.rbp", 10, 4), 0, 0);
  EXPECT_TRUE(cache.Holds("a.mlz", "one.rbp"));
  EXPECT_FALSE(cache.Holds("a.mlz", "two.rbp"));
  EXPECT_TRUE(cache.Holds("a.mlz", "three.rbp"));
  // Entries are keyed by archive as well as by name.
  EXPECT_FALSE(cache.Holds("b.mlz", "three.rbp"));
  // Kept again, a name holds its newest pixels once.
  cache.Keep("a.mlz", *Blank("three.rbp", 10, 9), 0, 0);
  // The new three replaces the old one, so the held total stays 900.
  EXPECT_EQ(cache.HeldBytes(), 900u);
  ASSERT_EQ(cache.CopyInto("a.mlz", "three.rbp", copy, nullptr, nullptr), 1);
  EXPECT_EQ(copy.GetPixels()[0], 0x0909);
  // Larger than the budget, or with nothing to copy: not kept.
  cache.Keep("a.mlz", *Blank("wide.rbp", 31, 5), 0, 0);
  CImage empty;
  std::strcpy(empty.name, "empty.rbp");
  cache.Keep("a.mlz", empty, 0, 0);
  EXPECT_FALSE(cache.Holds("a.mlz", "wide.rbp"));
  EXPECT_FALSE(cache.Holds("a.mlz", "empty.rbp"));
  // A miss returns 0 and leaves the copy as it was.
  EXPECT_EQ(cache.CopyInto("a.mlz", "two.rbp", copy, nullptr, nullptr), 0);
  EXPECT_EQ(copy.GetPixels()[0], 0x0909);
}

}  // namespace
