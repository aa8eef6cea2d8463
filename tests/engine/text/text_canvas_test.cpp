/*
 * Tests CTextCanvas::DrawText against two targets that both store the screen turned: TurnedBuffer,
 * a plain pixel array inside a canary border, and FakeDisplay, which installs a display access so
 * that a null target writes into display memory laid out with chosen pitches. The fixture fixes
 * the screen at 32 x 16 before each test, so clipping is checked against those sizes. A
 * FakeDisplay must exist before a canvas draws with a null target, and it must be destroyed before
 * the next one is made, because its lambdas reach it through one static pointer. The pitch test
 * draws once into a TurnedBuffer as the reference and requires every display geometry to hold the
 * same pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "engine/display/raw_display_access.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/text/text_canvas.h"
#include "tests/support/text_fixture.h"

namespace {

constexpr int kScreenWidth = 32;
constexpr int kScreenHeight = 16;
// Fill value for every unwritten pixel; any stray write shows up as a change from it.
constexpr std::uint16_t kCanary = 0x1234;
// "あ" (U+3042) in Shift-JIS.
constexpr char kHiraganaA[] = "\x82\xA0";

// A turned screen-sized buffer with a canary border of kBorder pixels on
// both sides.
struct TurnedBuffer {
  static constexpr int kBorder = 64;
  // 32 * 16 pixels plus 64 canaries on each side gives 640 entries, all canaries at first.
  std::vector<std::uint16_t> memory = std::vector<std::uint16_t>(kScreenWidth * kScreenHeight + 2 * kBorder, kCanary);
  std::uint16_t* Pixels() { return memory.data() + kBorder; }
  // Columns are stored right to left, each kScreenHeight pixels long: (0, 0) is index 31 * 16 =
  // 496 and (31, 15) is index 15.
  std::uint16_t At(int px, int py) { return Pixels()[(kScreenWidth - 1 - px) * kScreenHeight + py]; }
  bool BorderIntact() const {
    for (int i = 0; i < kBorder; ++i) {
      // Checks both borders at once, walking inward from each end of the vector.
      if (memory[i] != kCanary || memory[memory.size() - 1 - i] != kCanary) return false;
    }
    return true;
  }
};

// Display memory of the screen's portrait geometry with chosen pitches,
// inside a block of canaries, reached through the engine's display access.
struct FakeDisplay {
  // The DisplayAccess lambdas capture nothing, so they find the live display through this pointer;
  // only one FakeDisplay can be in use at a time.
  static inline FakeDisplay* current = nullptr;
  std::vector<std::uint8_t> memory;
  std::uint8_t* frame;
  GXDisplayProperties properties;

  FakeDisplay(int xPitch, int yPitch) : memory(8192) {
    // The block is filled in 2-byte steps from offset 0, so even offsets hold kCanary's first byte
    // and odd offsets its second. ChangedOutside relies on this.
    for (std::size_t i = 0; i < memory.size(); i += 2) std::memcpy(&memory[i], &kCanary, 2);
    // Portrait geometry: 16 pixels wide and 32 tall, at 16 bits per pixel.
    properties = GXDisplayProperties{kScreenHeight, kScreenWidth, xPitch, yPitch, 16, 0};
    // The frame starts mid-block so that negative pitches still land inside the 8192 bytes. For
    // example, a y pitch of -36 over 31 rows reaches only 1116 bytes back.
    frame = memory.data() + memory.size() / 2;
    current = this;
    // Properties and the frame pointer come from this display; screen-mode detection is kept from
    // the raw access.
    SetDisplayAccess(DisplayAccess{[](GXDisplayProperties* out) { *out = current->properties; },
                                   [] { return static_cast<void*>(current->frame); }, [] { return 1; },
                                   RawDisplayAccess().detectScreenMode});
  }
  ~FakeDisplay() {
    // Puts the raw access back so later code does not write into this freed memory.
    SetDisplayAccess(RawDisplayAccess());
    current = nullptr;
  }
  // Copies are forbidden because current would point at the wrong object.
  FakeDisplay(const FakeDisplay&) = delete;
  FakeDisplay& operator=(const FakeDisplay&) = delete;
  // Screen x picks portrait row 31 - px through cbyPitch and screen y picks the column through
  // cbxPitch. With pitches (2, 32), pixel (0, 0) is 992 bytes in, the same place as TurnedBuffer's
  // index 496.
  std::uint16_t At(int px, int py) const {
    std::uint16_t pixel;
    std::memcpy(&pixel,
                frame + static_cast<std::ptrdiff_t>(kScreenWidth - 1 - px) * properties.cbyPitch +
                    static_cast<std::ptrdiff_t>(py) * properties.cbxPitch,
                2);
    return pixel;
  }
  // Canaries outside the portrait area the pitches address.
  int ChangedOutside() const {
    // Collects both bytes of every pixel the pitches address; only bytes not in this set are
    // checked against the canary.
    std::set<std::ptrdiff_t> inside;
    for (int row = 0; row < kScreenWidth; ++row) {
      for (int column = 0; column < kScreenHeight; ++column) {
        const std::ptrdiff_t at = frame - memory.data() + static_cast<std::ptrdiff_t>(row) * properties.cbyPitch +
                                  column * properties.cbxPitch;
        inside.insert(at);
        inside.insert(at + 1);
      }
    }
    int changed = 0;
    for (std::size_t i = 0; i < memory.size(); ++i) {
      // Chooses the canary byte by the offset's parity, matching how the constructor laid the
      // pairs.
      const auto canaryByte = reinterpret_cast<const std::uint8_t*>(&kCanary)[i & 1];
      if (!inside.count(static_cast<std::ptrdiff_t>(i)) && memory[i] != canaryByte) ++changed;
    }
    return changed;
  }
};

class TextCanvasTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    SetScreenWidth(kScreenWidth);
    SetScreenHeight(kScreenHeight);
  }
};

TEST_F(TextCanvasTest, GreyLevelBecomesTheRgb565OfEverySetBit) {
  // Each channel keeps the grey's top bits. 128 gives red 16, green 32, blue 16, which is 0x8410;
  // 8 gives 1, 2, 1, which is 0x0841.
  const struct {
    int grey;
    std::uint16_t pixel;
  } cases[] = {{255, 0xFFFF}, {128, 0x8410}, {0, 0x0000}, {8, 0x0841}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grey);
    TurnedBuffer buffer;
    CTextCanvas canvas;
    canvas.DrawText(buffer.Pixels(), "A", 0, 0, c.grey, 12);
    EXPECT_EQ(buffer.At(1, 0), c.pixel);  // the notch bit of 'A' (0x41) at column 1
    EXPECT_EQ(buffer.At(0, 0), kCanary);  // clear bits leave the target alone
    // A pixel below the glyph's top row, set at the same colour.
    EXPECT_EQ(buffer.At(5, 11), c.pixel);
  }
}

TEST_F(TextCanvasTest, HalfWidthAdvancesHalfTheSizeAndFullWidthTheSize) {
  TurnedBuffer buffer;
  CTextCanvas canvas;
  const std::string text = std::string("A") + kHiraganaA + "A";
  canvas.DrawText(buffer.Pixels(), text.c_str(), 0, 2, 255, 12);
  // Top rows spell the low bytes: 'A' 0x41 at 0, "あ" 0x42 at 6, 'A' at 18.
  std::set<int> setColumns;
  for (int px = 0; px < kScreenWidth; ++px) {
    if (buffer.At(px, 2) != kCanary) setColumns.insert(px);
  }
  // Column 19 is the second 'A's notch at 18 + 1, just as column 1 is the first one's.
  EXPECT_EQ(setColumns, (std::set<int>{1, 7, 12, 14, 15, 16, 17, 19}));
  // Row 3 is solid: 6 + 12 + 6 columns.
  int solid = 0;
  for (int px = 0; px < kScreenWidth; ++px) solid += buffer.At(px, 3) != kCanary;
  EXPECT_EQ(solid, 24);
}

TEST_F(TextCanvasTest, SizeZeroKeepsTheSizeAndLargeSizesDrawAt32) {
  CTextCanvas canvas;
  TurnedBuffer buffer;
  canvas.DrawText(buffer.Pixels(), "A", 0, 0, 255, 8);
  EXPECT_EQ(canvas.fontSize, 8);
  // Size 0 leaves the stored size at its last value of 8.
  canvas.DrawText(buffer.Pixels(), "A", 0, 0, 255, 0);
  EXPECT_EQ(canvas.fontSize, 8);
  // Sizes above 32 are stored as 32; the border check shows that even a glyph of that size is
  // clipped to the 32 x 16 screen.
  canvas.DrawText(buffer.Pixels(), "A", 0, 0, 255, 40);
  EXPECT_EQ(canvas.fontSize, 32);
  EXPECT_TRUE(buffer.BorderIntact());
}

TEST_F(TextCanvasTest, DisplayMemoryGetsTheSamePixelsThroughAnyPitches) {
  TurnedBuffer reference;
  {
    CTextCanvas canvas;
    canvas.DrawText(reference.Pixels(), "Ab", 3, 2, 200, 10);
  }
  // Each geometry addresses all 16 x 32 portrait pixels at distinct bytes. They are packed rows,
  // rows padded by 6 bytes, x stepping backward, rows stepping backward with 4 bytes of padding,
  // and x stepping over 64-byte spans while y steps by 2.
  const struct {
    const char* name;
    int xPitch;
    int yPitch;
  } geometries[] = {
      {"packed", 2, 2 * kScreenHeight},
      {"padded rows", 2, 2 * kScreenHeight + 6},
      {"negative x pitch", -2, 2 * kScreenHeight},
      {"negative y pitch", 2, -2 * kScreenHeight - 4},
      {"x along rows", 2 * kScreenWidth, 2},
  };
  for (const auto& geometry : geometries) {
    SCOPED_TRACE(geometry.name);
    FakeDisplay display(geometry.xPitch, geometry.yPitch);
    CTextCanvas canvas;
    // A null target sends the drawing through the display access that FakeDisplay installed.
    canvas.DrawText(nullptr, "Ab", 3, 2, 200, 10);
    for (int py = 0; py < kScreenHeight; ++py) {
      for (int px = 0; px < kScreenWidth; ++px) ASSERT_EQ(display.At(px, py), reference.At(px, py)) << px << "," << py;
    }
    // No byte between or around the addressed pixels may change, including row padding.
    EXPECT_EQ(display.ChangedOutside(), 0);
  }
}

TEST_F(TextCanvasTest, TextAtTheEdgesWritesNothingOutsideTheScreen) {
  const struct {
    const char* name;
    int x;
    int y;
  } places[] = {{"right edge", kScreenWidth - 3, 0},
                {"bottom edge", 0, kScreenHeight - 4},
                {"bottom right", kScreenWidth - 5, kScreenHeight - 2},
                {"left and above", -7, -5}};
  // A full-width glyph followed by two half-width ones, each placed so that it crosses a screen
  // edge.
  const std::string text = std::string(kHiraganaA) + "AB";
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    TurnedBuffer buffer;
    CTextCanvas canvas;
    canvas.DrawText(buffer.Pixels(), text.c_str(), place.x, place.y, 255, 12);
    // The border catches writes past either end of the turned buffer.
    EXPECT_TRUE(buffer.BorderIntact());
    // Rows step backward with 2 bytes of padding, so an unclipped write would land in canaries.
    FakeDisplay display(2, -2 * kScreenHeight - 2);
    CTextCanvas direct;
    direct.DrawText(nullptr, text.c_str(), place.x, place.y, 255, 12);
    EXPECT_EQ(display.ChangedOutside(), 0);
    // The part inside the screen is drawn: the pixel of the first glyph's
    // second row nearest the screen's corner.
    const int px = std::max(place.x, 0);
    // Adding 1 skips the glyph's top row, which carries the code bits, and below it the fake glyph
    // is solid. At (-7, -5), for example, the screen corner falls in row 5, column 7 of the
    // 12-wide first glyph and must be white.
    const int py = std::max(place.y + 1, 0);
    EXPECT_EQ(buffer.At(px, py), 0xFFFF);
  }
}

}  // namespace
