/*
 * Exercises text drawing through the host's GDI layer into one-bit DIB sections, using two
 * interchangeable glyph backends. One is a fake backend whose glyph shapes the expectations below
 * assume, and the other is the system backend, which renders an installed Japanese gothic face.
 * GlyphHost builds a memory context with a bitmap and a font selected and then reads single pixels
 * back from the section's bits. Each fixture installs its backend in SetUp and clears it in
 * TearDown, so every CreateFontIndirectW and ExtTextOutW in a test goes through that one backend.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/display/display_api.h"
#include "host/fonts/font_catalogue.h"
#include "host/fonts/glyph_backend.h"
#include "host/gdi/gdi_api.h"

namespace {

// A header followed directly by two palette entries, the layout BITMAPINFO has with a two-colour
// table, so a pointer to it can be cast and passed as a BITMAPINFO.
struct TwoColourInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[2];
};

// A memory context with a side x side one-bit bitmap selected (palette
// black then white unless inverted) and a font of the face at height.
class GlyphHost {
 public:
  GlyphHost(int side, const char16_t* face, LONG height, LONG weight = FW_NORMAL, bool inverted = false) : side_(side) {
    TwoColourInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = side;
    // A negative height makes the rows top-down, so row 0 starts at bits_, which Bit relies on.
    info.header.biHeight = -side;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.colours[inverted ? 1 : 0] = RGBQUAD{0, 0, 0, 0};
    info.colours[inverted ? 0 : 1] = RGBQUAD{255, 255, 255, 0};
    void* pixels = nullptr;
    // The section's pixel memory is returned through pixels. The bitmap owns that memory, and it
    // stays valid until DeleteObject in the destructor.
    bitmap_ = CreateDIBSection(GetDC(nullptr), reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels,
                               nullptr, 0);
    bits_ = static_cast<std::uint8_t*>(pixels);
    dc_ = CreateCompatibleDC(GetDC(nullptr));
    LOGFONTW record{};
    record.lfHeight = height;
    record.lfWeight = weight;
    record.lfCharSet = SHIFTJIS_CHARSET;
    record.lfPitchAndFamily = FIXED_PITCH;
    // Copies the face without its terminator. The record was zero-filled, so the face must be
    // shorter than lfFaceName for the name to end in a NUL.
    std::copy(face, face + std::char_traits<char16_t>::length(face), record.lfFaceName);
    font_ = CreateFontIndirectW(&record);
    SelectObject(dc_, bitmap_);
    // A face the backend does not know leaves font_ null. The context then keeps its default font,
    // and tests check font_ before relying on it.
    if (font_) SelectObject(dc_, font_);
    // Black background and white text. With the normal palette, glyph pixels therefore become 1
    // and opaque background becomes 0.
    SetBkColor(dc_, RGB(0, 0, 0));
    SetTextColor(dc_, RGB(255, 255, 255));
  }
  ~GlyphHost() {
    // The context is deleted before the bitmap and font that are selected into it.
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    if (font_) DeleteObject(font_);
  }

  // The most significant bit of each byte is the leftmost pixel. For x = 9 on row y, that is byte
  // y * RowBytes() + 1, shifted right by 6.
  bool Bit(int x, int y) const { return (bits_[y * RowBytes() + x / 8] >> (7 - x % 8)) & 1; }
  // Rows are padded to whole 32-bit words. A side of 32 gives 4 bytes per row, and a side of 33
  // gives 8.
  int RowBytes() const { return (side_ + 31) / 32 * 4; }
  int SetBits() const {
    int count = 0;
    for (int y = 0; y < side_; ++y) {
      for (int x = 0; x < side_; ++x) count += Bit(x, y);
    }
    return count;
  }
  // The background mode is set on every call, so each Draw decides whether the cell is filled or
  // only glyph bits are set. The point (x, y) is where the cell's top-left corner lands.
  void Draw(const std::u16string& text, int mode, int x = 0, int y = 0) {
    SetBkMode(dc_, mode);
    ExtTextOutW(dc_, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  }

  int side_;
  HBITMAP bitmap_ = nullptr;
  HFONT font_ = nullptr;
  HDC dc_ = nullptr;
  std::uint8_t* bits_ = nullptr;
};

class FakeGlyphs : public ::testing::Test {
 protected:
  void SetUp() override { HostSetGlyphBackend(MakeFakeGlyphBackend()); }
  void TearDown() override { HostSetGlyphBackend(nullptr); }
};

TEST_F(FakeGlyphs, OpaqueTextFillsItsCellAndTransparentTextOnlySetsBits) {
  GlyphHost host(32, u"ＭＳ ゴシック", 12);
  ASSERT_NE(host.font_, nullptr);
  // 32 rows of 4 bytes covers the whole bitmap, so every pixel starts set.
  std::fill(host.bits_, host.bits_ + 32 * 4, 0xFF);
  host.Draw(u"A", OPAQUE);
  // 'A' (0x41) at 12: 6 x 12 cell, top row 0 1 0 0 0 0.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool inCell = x < 6 && y < 12;
      // Pixels outside the cell keep the fill, which shows that opaque mode paints only the
      // character cell. Inside it, only the glyph's pixels stay set.
      const bool expected = inCell ? (y > 0 || x == 1) : true;
      ASSERT_EQ(host.Bit(x, y), expected) << x << "," << y;
    }
  }
  std::fill(host.bits_, host.bits_ + 32 * 4, 0x00);
  host.bits_[0] = 0x80;  // pixel (0, 0), clear in 'A'
  host.Draw(u"A", TRANSPARENT);
  EXPECT_TRUE(host.Bit(0, 0));
  EXPECT_TRUE(host.Bit(1, 0));
  // The one pixel left over from before, the glyph's single top-row pixel, and its 11 full rows of
  // 6: 1 + 1 + 66 = 68.
  EXPECT_EQ(host.SetBits(), 1 + 1 + 6 * 11);
}

TEST_F(FakeGlyphs, CharactersAdvanceAndEverythingIsClippedToTheBitmap) {
  GlyphHost host(32, u"ＭＳ ゴシック", 12);
  host.Draw(u"Aあ", TRANSPARENT, 26, 25);
  // 'A' covers x 26..31 (6 wide), "あ" starts at 32: outside.
  int set = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Only rows 25 to 31, that is 7 of the 12, fall inside the bitmap. Row 25 is the glyph's top
      // row with its one pixel at x = 27, and the 6 rows below it are full.
      const bool expected = x >= 26 && y >= 25 && (y > 25 || x == 27);
      EXPECT_EQ(host.Bit(x, y), expected) << x << "," << y;
      set += host.Bit(x, y);
    }
  }
  EXPECT_EQ(set, 1 + 6 * 6);
  host.Draw(u"あ", TRANSPARENT, -5, -5);  // only its bottom-right part shows
  EXPECT_TRUE(host.Bit(0, 0));
}

TEST_F(FakeGlyphs, PaletteDecidesWhichBitTheColoursSet) {
  GlyphHost host(32, u"ＭＳ ゴシック", 12, FW_NORMAL, true);
  std::fill(host.bits_, host.bits_ + 32 * 4, 0xFF);
  // With the palette inverted, drawing white writes bit 0.
  host.Draw(u"A", TRANSPARENT);  // white is entry 0 here
  // (2, 2) is a glyph pixel, so the drawn white clears it.
  EXPECT_FALSE(host.Bit(2, 2));
  // (0, 0) is clear in the fake 'A', so the transparent draw leaves the fill there.
  EXPECT_TRUE(host.Bit(0, 0));
}

TEST_F(FakeGlyphs, SelectionsReturnWhatTheyReplaceAndSurviveDeletion) {
  GlyphHost host(32, u"ＭＳ ゴシック", 12);
  LOGFONTW record{};
  record.lfHeight = 20;
  // Copies the five characters of the face. The NUL comes from the zero-filled record.
  std::copy_n(u"ＭＳ 明朝", 5, record.lfFaceName);
  HFONT other = CreateFontIndirectW(&record);
  ASSERT_NE(other, nullptr);
  // SelectObject returns the font it replaces, the one the constructor selected.
  EXPECT_EQ(SelectObject(host.dc_, other), host.font_);
  EXPECT_TRUE(DeleteObject(other));
  host.Draw(u"A", TRANSPARENT);  // the deleted font still draws where it is selected
  // Row 19 lies below the 12-high cell of the constructor's font, so a set bit there can only come
  // from the height-20 font.
  EXPECT_TRUE(host.Bit(5, 19));
  EXPECT_EQ(SelectObject(host.dc_, other), nullptr);  // its handle is gone
  EXPECT_EQ(SelectObject(host.dc_, host.font_), other);
  // These setters also return the previous value: the TRANSPARENT left by Draw, and the
  // constructor's text colour.
  EXPECT_EQ(SetBkMode(host.dc_, OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetTextColor(host.dc_, RGB(1, 2, 3)), RGB(255, 255, 255));
}

TEST_F(FakeGlyphs, UnknownFacesAndUnsupportedBitmapsFail) {
  LOGFONTW record{};
  record.lfHeight = 12;
  std::copy_n(u"Nothing", 7, record.lfFaceName);
  EXPECT_EQ(CreateFontIndirectW(&record), nullptr);
  // A face field without a NUL is read to its end.
  std::fill(std::begin(record.lfFaceName), std::end(record.lfFaceName), u'Ｘ');
  // A face name filled to its end with no NUL must still fail cleanly rather than match.
  EXPECT_EQ(CreateFontIndirectW(&record), nullptr);
  TwoColourInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 8;
  info.header.biHeight = -8;
  info.header.biBitCount = 16;
  // Seeded with a non-null value, so the check below shows a failed call writes null back.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0),
            nullptr);
  EXPECT_EQ(bits, nullptr);
}

// The installed Japanese font (fonts-ipafont-gothic).
class SystemGlyphs : public ::testing::Test {
 protected:
  void SetUp() override { HostSetGlyphBackend(MakeSystemGlyphBackend()); }
  void TearDown() override { HostSetGlyphBackend(nullptr); }
};

TEST_F(SystemGlyphs, TheSystemFaceIsTheInstalledGothic) {
  // Fails with an install hint when the face resolves to no font file. Nothing below can pass
  // without that file.
  ASSERT_FALSE(FindFontFiles("ＭＳ ゴシック").empty()) << "install fonts-ipafont-gothic";
  EXPECT_TRUE(FindFontFiles("No Such Face 12345").empty());
  LOGFONTW record{};
  record.lfHeight = 24;
  std::copy_n(u"No Such Face", 12, record.lfFaceName);
  EXPECT_EQ(CreateFontIndirectW(&record), nullptr);
}

TEST_F(SystemGlyphs, HiraganaAFillsAPlausiblePartOfItsCell) {
  GlyphHost host(32, u"ＭＳ ゴシック", 24);
  ASSERT_NE(host.font_, nullptr);
  host.Draw(u"あ", TRANSPARENT);
  const int set = host.SetBits();
  // 24 x 24 is 576 pixels, so the glyph must set between 86 and 345 of them.
  EXPECT_GE(set, 24 * 24 * 15 / 100);
  EXPECT_LE(set, 24 * 24 * 60 / 100);
  // Within its cell: nothing at or below row 24 or right of column 23.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (x >= 24 || y >= 24) {
        EXPECT_FALSE(host.Bit(x, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(SystemGlyphs, BoldWeightsAreHeavierAndMissingCharactersDrawABox) {
  GlyphHost regular(32, u"ＭＳ ゴシック", 24, 400);
  GlyphHost bold(32, u"ＭＳ ゴシック", 24, 900);
  regular.Draw(u"漢", TRANSPARENT);
  bold.Draw(u"漢", TRANSPARENT);
  // The heaviest weight must set more than 110% of the bits the regular weight sets.
  EXPECT_GT(bold.SetBits(), regular.SetBits() * 11 / 10);
  GlyphHost missing(32, u"ＭＳ ゴシック", 24);
  missing.Draw(u"\U0001F9FF", TRANSPARENT);  // a character the face lacks
  // Any set bit shows that a missing character still draws something, the box, rather than
  // nothing.
  EXPECT_GT(missing.SetBits(), 0);
}

}  // namespace
