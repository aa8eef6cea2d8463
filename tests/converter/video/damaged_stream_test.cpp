// Damaged streams: a removed slice is concealed, and flipped bytes or a cut
// end give no crash, no hang and no access outside the pictures (the
// sanitizer build checks the last).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "converter/mpeg/mpeg_video.h"
#include "tests/converter/video/video_oracle.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_temp_dir.h"

namespace reelpack {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::size_t> StartCodes(const Bytes& es) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i + 3 < es.size(); ++i)
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) at.push_back(i);
  return at;
}

// What fetching a stream's frames gave.
struct Fetched {
  bool opened = false;
  int frameCount = 0;      // as the opened stream's index says
  int delivered = 0;       // of the frames 0 .. frameCount fetched in order
  int firstDelivered = 0;  // the first of them delivered (frameCount for none)
  bool guardsKept = true;  // nothing written before or after the frame buffer
};

// Every frame fetched in order and a few out of order, into a buffer with
// guard bytes on both sides.
Fetched FetchAll(const std::string& path) {
  constexpr std::size_t kGuard = 64;
  constexpr std::uint8_t kGuardByte = 0xA5;
  Fetched fetched;
  MPEG_VIDEO_HANDLE* h = mpegOpen(path.c_str());
  if (h == nullptr) return fetched;
  fetched.opened = true;
  fetched.frameCount = h->frameCount;
  const int count = std::max(h->frameCount, 0);
  const std::size_t frameBytes = static_cast<std::size_t>(3 * h->width) * h->height;
  std::vector<std::uint8_t> frame(frameBytes + 2 * kGuard, kGuardByte);
  h->buffer = frame.data() + kGuard;
  h->stride = 3 * h->width;
  h->bufferSize = static_cast<std::uint32_t>(frameBytes);
  for (int n : {count + 1, count / 2, 0}) {
    h->frameNumber = n;
    mpegGetFrame(h);
  }
  fetched.firstDelivered = count;
  for (int n = 0; n <= count; ++n) {
    h->frameNumber = n;
    const int got = mpegGetFrame(h);
    if (got != 0 && fetched.delivered == 0) fetched.firstDelivered = n;
    fetched.delivered += got;
  }
  mpegClose(h);
  for (std::size_t i = 0; i < kGuard; ++i) {
    if (frame[i] != kGuardByte || frame[kGuard + frameBytes + i] != kGuardByte) fetched.guardsKept = false;
  }
  return fetched;
}

TEST(DamagedStreams, RemovedSliceIsConcealedFromTheForwardReference) {
  ScopedTempDir dir("mpeg_damaged_");
  const std::string es = dir.HostPath("video.m1v");
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i '" + VideoTestStream("ff_static_176x144.mpg") +
                         "' -c copy -f mpeg1video '" + es + "'")
                            .c_str()),
            0);
  Bytes video = ReadFileBytes(es);
  // The first P picture (second in coding order, frame 3): remove the slice
  // of macroblock row 4.
  const std::vector<std::size_t> codes = StartCodes(video);
  int pictures = 0;
  std::size_t cut = 0, cutEnd = 0;
  for (std::size_t i = 0; i + 1 < codes.size() && cut == 0; ++i) {
    const std::uint8_t code = video[codes[i] + 3];
    if (code == 0x00) ++pictures;
    if (pictures == 2 && code == 0x05) {
      cut = codes[i];
      cutEnd = codes[i + 1];
    }
  }
  ASSERT_NE(cut, 0u);
  video.erase(video.begin() + static_cast<std::ptrdiff_t>(cut), video.begin() + static_cast<std::ptrdiff_t>(cutEnd));
  dir.WriteFile("cut.m1v", video);
  const std::string damaged = dir.HostPath("cut.mpg");
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f mpegvideo -i '" + dir.HostPath("cut.m1v") +
                         "' -c copy -f mpeg '" + damaged + "'")
                            .c_str()),
            0);

  MPEG_VIDEO_HANDLE* h = mpegOpen(damaged.c_str());
  ASSERT_NE(h, nullptr);
  const OracleFrame reference = PlanesOf(*mpegFetchPicture(h->context, 0));
  const MPEG_OUTPUT_SLOT* slot = mpegFetchPicture(h->context, 3);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(slot->info.pictureType, 2);
  const OracleFrame concealed = PlanesOf(*slot);
  const int w = h->width;
  for (int r = 64; r < 80; ++r)
    for (int x = 0; x < w; ++x) ASSERT_EQ(concealed.y[r * w + x], reference.y[r * w + x]) << r << "," << x;
  mpegClose(h);
  EXPECT_EQ(FetchAll(damaged).delivered, 30);
}

// Whatever the damage, the stream opens, every frame its index holds is
// delivered (damaged parts concealed) from the first picture that decodes
// on (damage in the first GOP may take the frames before it), and nothing is
// written outside the frame buffer; a cut end loses only the frames past the
// cut.
TEST(DamagedStreams, FlippedBytesAndCutEndsDecodeSafely) {
  ScopedTempDir dir("mpeg_damaged_");
  const Bytes original = ReadFileBytes(MpegFixture("s176x144_closed_end.mpg"));
  const Fetched whole = FetchAll(dir.WriteFile("whole.mpg", original));
  ASSERT_TRUE(whole.opened);
  ASSERT_GT(whole.frameCount, 0);
  ASSERT_EQ(whole.delivered, whole.frameCount);
  std::mt19937 random(5);
  for (int round = 0; round < 12; ++round) {
    Bytes damaged = original;
    for (int flips = 0; flips < 1 + round * 3; ++flips) damaged[random() % damaged.size()] ^= 1 << (random() % 8);
    const Fetched fetched = FetchAll(dir.WriteFile("flipped.mpg", damaged));
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << fetched.delivered << " of " << fetched.frameCount);
    EXPECT_TRUE(fetched.opened);
    EXPECT_EQ(fetched.delivered, std::max(fetched.frameCount, 0) - fetched.firstDelivered);
    EXPECT_TRUE(fetched.guardsKept);
  }
  int previousCount = 0;
  for (std::size_t length : {original.size() / 5, original.size() / 2, original.size() - 1000, original.size() - 7}) {
    const Bytes cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length));
    const Fetched fetched = FetchAll(dir.WriteFile("cut.mpg", cut));
    SCOPED_TRACE(testing::Message() << "cut at " << length << ": " << fetched.delivered << " of "
                                    << fetched.frameCount);
    ASSERT_TRUE(fetched.opened);
    EXPECT_GE(fetched.frameCount, std::max(previousCount, 1));  // more of the stream, no fewer frames
    EXPECT_LE(fetched.frameCount, whole.frameCount);
    EXPECT_EQ(fetched.delivered, fetched.frameCount);
    EXPECT_TRUE(fetched.guardsKept);
    previousCount = fetched.frameCount;
  }
  // Seven bytes short of the end lose no frame.
  EXPECT_EQ(previousCount, whole.frameCount);
}

}  // namespace
}  // namespace reelpack
