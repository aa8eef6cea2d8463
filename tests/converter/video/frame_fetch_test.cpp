// The frame fetch: display order, decoding each picture once, random
// access, the caller's buffer, and what open refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "converter/mpeg/mpeg_video.h"
#include "tests/converter/video/video_oracle.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_temp_dir.h"

namespace reelpack {
namespace {

using Frame = std::vector<std::uint8_t>;

// Owns one handle, closes it in the destructor and cannot be copied. get points the handle at a
// fresh buffer for every request, so frames returned earlier stay valid.
class Movie {
 public:
  explicit Movie(const std::string& path) : handle(mpegOpen(path.c_str())) {}
  ~Movie() { mpegClose(handle); }
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  // The frame as BGR24 rows of stride 3w + 1, or empty when refused.
  Frame get(int n) {
    // The extra byte per row is padding the fetch must leave at its 0xA5 fill. Whole-frame
    // comparisons between fetches therefore cover the padding too.
    const int stride = 3 * handle->width + 1;
    Frame f(static_cast<std::size_t>(stride) * handle->height, 0xA5);
    handle->frameNumber = n;
    handle->buffer = f.data();
    handle->stride = stride;
    handle->bufferSize = static_cast<std::uint32_t>(f.size());
    if (!mpegGetFrame(handle)) return {};
    return f;
  }
  // Counts the pictures the context has decoded so far. It shows that repeated and sequential
  // requests do no extra decoding.
  int decoded() const { return mpegDecodedPictures(handle->context); }

  MPEG_VIDEO_HANDLE* handle;
};

TEST(MpegFetch, ConsecutiveFramesDecodeEachPictureOnce) {
  Movie m(MpegFixture("s64x48_open_end.mpg"));
  ASSERT_NE(m.handle, nullptr);
  ASSERT_EQ(m.handle->frameCount, 40);
  EXPECT_EQ(m.handle->bitsPerPixel, 24);
  EXPECT_EQ(m.handle->rateNumerator, 25u);
  EXPECT_EQ(m.handle->rateDenominator, 1u);
  for (int n = 0; n < 40; ++n) {
    ASSERT_FALSE(m.get(n).empty()) << n;
    // Each frame is fetched twice and the count must not move on the second request. After all 40
    // frames it must equal 40, so each picture is decoded exactly once in display order.
    const int decoded = m.decoded();
    ASSERT_FALSE(m.get(n).empty()) << n;
    EXPECT_EQ(m.decoded(), decoded) << "a repeated request decodes nothing";
  }
  EXPECT_EQ(m.decoded(), 40);
  // Frame numbers outside 0 to frameCount - 1 are refused with an empty result.
  EXPECT_TRUE(m.get(40).empty());
  EXPECT_TRUE(m.get(-1).empty());
}

TEST(MpegFetch, ShuffledRequestsGiveTheSequentialBytes) {
  for (const char* name : {"s64x48_open_end.mpg", "s176x144_closed_end.mpg", "ffmux_2997_20s.mpg"}) {
    SCOPED_TRACE(name);
    std::vector<Frame> sequential;
    {
      Movie m(MpegFixture(name));
      ASSERT_NE(m.handle, nullptr);
      for (int n = 0; n < m.handle->frameCount; ++n) sequential.push_back(m.get(n));
    }
    Movie m(MpegFixture(name));
    std::vector<int> order(sequential.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // Seed 11 fixes the order, and the order is then cut to at most 60 requests.
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    order.resize(std::min<std::size_t>(order.size(), 60));
    for (int n : order) {
      const Frame f = m.get(n);
      ASSERT_FALSE(f.empty()) << n;
      // Whole frames, padding bytes included, must equal the ones decoded in order.
      ASSERT_TRUE(f == sequential[n]) << "frame " << n;
    }
  }
}

TEST(MpegFetch, BufferAndStrideChecks) {
  Movie m(MpegFixture("s50x30_single_end.mpg"));
  ASSERT_NE(m.handle, nullptr);
  const std::uint32_t w = 50, h = 30;
  struct Case {
    std::uint32_t stride;
    std::uint32_t size;
    bool buffer;
    int result;
  } cases[] = {
      {3 * w, 3 * w * h, true, 1},
      {3 * w - 1, 3 * w * h, true, 0},
      {3 * w, 3 * w * h - 1, true, 0},
      {3 * w + 2, (3 * w + 2) * h, true, 1},
      {3 * w, 3 * w * h, false, 0},
      // stride x height wraps in 32 bits to something small.
      {0x80000000u + 2, 3 * w * h, true, 0},
  };
  // For the wrap case, (0x80000002 * 30) mod 2^32 is 60, far under the 4500-byte size, so a size
  // check done in 32 bits alone would accept it.
  for (const Case& c : cases) {
    // The canary is sized for the widest stride case. A refused call must leave all of it at 0x5A,
    // and an accepted one must change some byte.
    std::vector<std::uint8_t> canary(static_cast<std::size_t>(3 * w + 2) * h, 0x5A);
    m.handle->frameNumber = 3;
    m.handle->buffer = c.buffer ? canary.data() : nullptr;
    m.handle->stride = c.stride;
    m.handle->bufferSize = c.size;
    EXPECT_EQ(mpegGetFrame(m.handle), c.result) << c.stride << " " << c.size;
    const bool untouched = std::all_of(canary.begin(), canary.end(), [](std::uint8_t b) { return b == 0x5A; });
    EXPECT_EQ(untouched, c.result == 0) << c.stride << " " << c.size;
    if (c.result == 1) {
      // Padding past 3w of every row stays as it was.
      for (std::uint32_t r = 0; r < h; ++r)
        for (std::uint32_t x = 3 * w; x < c.stride; ++x) ASSERT_EQ(canary[r * c.stride + x], 0x5A);
    }
  }
}

TEST(MpegFetch, KnownExtensions) {
  struct Case {
    const char* name;
    bool known;
  } cases[] = {{"a.mpg", true},          {"A.MPG", true},         {"x.MpEg", true},      {"x.mp2", true},
               {"x.dat", true},          {"x.DAH", true},         {"x.mpeg.bak", false}, {"noext", false},
               {"dir.mpg\\file", false}, {"dir.mpg/file", false}, {"x.mp", false},       {"x.", false}};
  // Recognition ignores case and looks only at the last extension. A dot that comes before a slash
  // or backslash does not count.
  for (const Case& c : cases) EXPECT_EQ(mpegHasKnownExtension(c.name), c.known) << c.name;
  EXPECT_FALSE(mpegHasKnownExtension(nullptr));
}

TEST(MpegFetch, OpenSaysWhyItRefuses) {
  ScopedTempDir dir("mpeg_video_");
  const std::vector<std::uint8_t> stream = ReadFileBytes(MpegFixture("s64x48_open_end.mpg"));
  // A system stream with its video packets' stream ids moved to audio.
  std::vector<std::uint8_t> noVideo = stream;
  for (std::size_t i = 0; i + 3 < noVideo.size(); ++i)
    if (noVideo[i] == 0 && noVideo[i + 1] == 0 && noVideo[i + 2] == 1 && noVideo[i + 3] == 0xE0) noVideo[i + 3] = 0xC0;
  // A valid stream under a .txt name is refused on its name alone. An empty file is reported as
  // unreadable, the same as a missing one.
  struct Case {
    std::string path;
    MpegOpenResult result;
  } cases[] = {
      {MpegFixture("s64x48_open_end.mpg"), kMpegOpened},
      {dir.WriteFile("copy.txt", stream), kMpegUnknownExtension},
      {dir.Path() + "/missing.mpg", kMpegUnreadable},
      {dir.WriteFile("empty.mpg", std::vector<std::uint8_t>{}), kMpegUnreadable},
      {dir.WriteFile("audio.mpg", noVideo), kMpegNoVideo},
      {VideoTestStream("mpeg2_64x48.mpg"), kMpegVideoIsMpeg2},
  };
  for (const Case& c : cases) {
    // Starts from a value no case expects, so each outcome has to overwrite it.
    MpegOpenResult why = kMpegOutOfMemory;
    MPEG_VIDEO_HANDLE* h = mpegOpen(c.path.c_str(), &why);
    EXPECT_EQ(why, c.result) << c.path;
    EXPECT_EQ(h != nullptr, c.result == kMpegOpened) << c.path;
    mpegClose(h);
  }
}

// The colour conversion of the oracle's planes, written plainly: frame-wise
// chroma up-sampling, then the 13-bit matrix-0 formula.
Frame PlainBgr(const OracleFrame& f, int w, int h) {
  // cw and ch are the half sizes rounded up.
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  // Row 0 and, when h is even, the last row repeat the edge chroma row. Other rows mix chroma rows
  // a and a + 1 with weights 3:1 or 1:3. With h = 144, row 143 takes chroma row 71, and row 142 is
  // (chroma row 70 + 3 * chroma row 71) >> 2.
  auto up = [&](const std::vector<std::uint8_t>& plane, int x, int row) {
    const int k = row / 2;
    if (row == 0) return static_cast<int>(plane[x]);
    if (row == h - 1 && h % 2 == 0) return static_cast<int>(plane[(ch - 1) * cw + x]);
    const int a = row % 2 ? k : k - 1;  // rows 2k+1 lean on k, rows 2k+2 on k+1
    const int s0 = plane[a * cw + x], s1 = plane[(a + 1) * cw + x];
    return row % 2 ? (3 * s0 + s1) >> 2 : (s0 + 3 * s1) >> 2;
  };
  Frame out(static_cast<std::size_t>(3 * w) * h);
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) {
      const int l = (f.y[r * w + x] - 16) * 9539 + 4096;
      const int du = up(f.cb, x / 2, r) - 128, dv = up(f.cr, x / 2, r) - 128;
      // Index 0 is blue, 1 green and 2 red; each is clamped to 0..255 after the shift.
      const int bgr[3] = {(l + du * 16525) >> 13, (l - du * 3209 - dv * 6660) >> 13, (l + dv * 13075) >> 13};
      for (int c = 0; c < 3; ++c) out[(r * w + x) * 3 + c] = static_cast<std::uint8_t>(std::clamp(bgr[c], 0, 255));
    }
  }
  return out;
}

TEST(MpegFetch, Bgr24IsThePlainConversionOfTheOraclePlanes) {
  const std::string path = MpegFixture("s176x144_closed_end.mpg");
  Movie m(path);
  ASSERT_NE(m.handle, nullptr);
  const int w = m.handle->width, h = m.handle->height;
  const std::vector<OracleFrame> oracle = OracleFrames(path, w, h);
  int compared = 0;
  for (int n = 0; n < static_cast<int>(oracle.size()); ++n) {
    const Frame ours = m.get(n);
    ASSERT_FALSE(ours.empty());
    // These planes are the picture for frame n, the one get just converted, so the exact
    // comparison below isolates the colour conversion.
    const OracleFrame planes = PlanesOf(*mpegFetchPicture(m.handle->context, n));
    const Frame ourPlain = PlainBgr(planes, w, h), oraclePlain = PlainBgr(oracle[n], w, h);
    for (int r = 0; r < h; ++r) {
      for (int x = 0; x < 3 * w; ++x) {
        // ours has rows of stride 3w + 1, while the plain conversion packs its rows at 3w.
        const std::uint8_t got = ours[r * (3 * w + 1) + x];
        ASSERT_EQ(got, ourPlain[r * 3 * w + x]) << n << ": " << r << "," << x;
        // Where the planes agree, so do the pictures.
        if (ourPlain[r * 3 * w + x] == oraclePlain[r * 3 * w + x]) ++compared;
      }
    }
  }
  // More than nine in ten of all output bytes must be equal between converting our planes and the
  // oracle's. This ties the exact conversion check to the decoding accuracy.
  EXPECT_GT(compared, static_cast<int>(oracle.size()) * w * h * 3 * 9 / 10);
}

}  // namespace
}  // namespace reelpack
