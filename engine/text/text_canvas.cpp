/*
 * Draws short Shift-JIS strings in one grey outside the compositor. The constructor makes the
 * system font at fontSize, a 32 x 32 one-bit glyph bitmap, and reads the display's properties.
 * DrawText recreates the font when the size changes, renders each character alone at the bitmap's
 * origin, and DrawGlyph hands it to CopyGlyph, which copies only set bits while turning landscape
 * coordinates into the portrait layout of display memory. Display memory is opened and closed
 * around each glyph rather than around the string.
 */
#include "engine/text/text_canvas.h"

#include <algorithm>
#include <cstring>

#include "common/sjis_string.h"
#include "engine/display/display_access.h"
#include "engine/runtime/file_helpers.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/text/message_font.h"

namespace {

// The glyph bitmap's side and the cap on font size, copied rows and copied columns.
constexpr int kGlyphSide = 32;

}  // namespace

CTextCanvas::CTextCanvas() {
  CreateFont();
  CreateGlyphBitmap();
  GetDisplayAccess().readProperties(&display_);
}

int CTextCanvas::CreateGlyphBitmap() { return glyph_.Create(kGlyphSide); }

int CTextCanvas::CreateFont() {
  // If the new font cannot be made, font_ stays null and 0 is returned.
  if (font_) DeleteObject(font_);
  const LOGFONTW record = MakeFontRecord(fontSize, kNormalWeightIndex, kSystemFontFace);
  font_ = CreateFontIndirectW(&record);
  return font_ ? 1 : 0;
}

void CTextCanvas::Release() {
  if (font_) DeleteObject(font_);
  font_ = nullptr;
  glyph_.Release();
}

void CTextCanvas::DrawText(std::uint16_t* target, const char* text, int x, int y, int grey, int size) {
  // Sizes of 0 or below keep the current font; larger sizes are capped at 32.
  size = std::min(size, kGlyphSide);
  if (size >= 1 && size != fontSize) {
    fontSize = size;
    CreateFont();
  }
  if (!glyph_.dc || !text || !*text) return;
  HGDIOBJ previousBitmap = SelectObject(glyph_.dc, glyph_.bitmap);
  HGDIOBJ previousFont = font_ ? SelectObject(glyph_.dc, font_) : nullptr;
  const auto level = static_cast<std::uint32_t>(std::clamp(grey, 0, 255));
  // Grey 200 packs as (25 << 11) | (50 << 5) | 25.
  const auto pixel = static_cast<std::uint16_t>((level >> 3) << 11 | (level >> 2) << 5 | (level >> 3));
  int penX = x;
  for (const char* p = text; *p;) {
    const bool wide = IsSjisLeadByte(static_cast<unsigned char>(*p)) && p[1];
    const char character[3] = {p[0], wide ? p[1] : '\0', '\0'};
    p += wide ? 2 : 1;
    // At fontSize 12 a wide character advances 12 pixels, a one-byte one 6.
    const int advance = wide ? fontSize : fontSize / 2;
    SetBkColor(glyph_.dc, RGB(0, 0, 0));
    // The opaque background fills the character's cell with black, clearing the previous
    // character's bits there.
    SetBkMode(glyph_.dc, OPAQUE);
    SetTextColor(glyph_.dc, RGB(255, 255, 255));
    // One converted UTF-16 unit is drawn at the bitmap's top-left, where CopyGlyph reads it.
    ExtTextOutW(glyph_.dc, 0, 0, 0, nullptr, AnsiToWideStatic(character), 1, nullptr);
    if (fontSize > 0) DrawGlyph(target, penX, y, advance, pixel);
    penX += advance;
  }
  if (previousFont) SelectObject(glyph_.dc, previousFont);
  if (previousBitmap) SelectObject(glyph_.dc, previousBitmap);
}

void CTextCanvas::DrawGlyph(std::uint16_t* target, int x, int y, int columns, std::uint16_t pixel) const {
  if (target) {
    CopyGlyph(target, nullptr, x, y, columns, pixel);
    return;
  }
  // Display memory is held only for one glyph at a time.
  const DisplayAccess& display = GetDisplayAccess();
  // If display memory cannot be opened the glyph is skipped, not retried.
  if (auto* frame = static_cast<std::uint8_t*>(display.beginDraw())) {
    CopyGlyph(nullptr, frame, x, y, columns, pixel);
    display.endDraw();
  }
}

void CTextCanvas::CopyGlyph(std::uint16_t* target, std::uint8_t* frame, int x, int y, int columns,
                            std::uint16_t pixel) const {
  const int screenWidth = GetScreenWidth();
  const int screenHeight = GetScreenHeight();
  // Display memory is portrait: a landscape column is a display row.
  const int rowsLimit = target ? screenWidth : std::min<int>(screenWidth, static_cast<int>(display_.cyHeight));
  const int columnsLimit = target ? screenHeight : std::min<int>(screenHeight, static_cast<int>(display_.cxWidth));
  const int rows = std::min(fontSize, kGlyphSide);
  columns = std::min(columns, kGlyphSide);
  for (int row = 0; row < rows; ++row) {
    const int py = y + row;
    if (py < 0 || py >= columnsLimit) continue;
    for (int column = 0; column < columns; ++column) {
      const int px = x + column;
      // With screenWidth 320, landscape column 0 lands on display row 319.
      const int turned = screenWidth - 1 - px;
      if (px < 0 || turned < 0 || turned >= rowsLimit || !glyph_.Bit(column, row)) continue;
      if (target) {
        // Each turned row holds screenHeight pixels, indexed by the landscape y.
        target[static_cast<std::ptrdiff_t>(turned) * screenHeight + py] = pixel;
      } else {
        // Display memory is addressed through byte pitches, so the pixel is copied bytewise rather
        // than stored through a 16-bit pointer.
        std::uint8_t* at = frame + static_cast<std::ptrdiff_t>(turned) * display_.cbyPitch +
                           static_cast<std::ptrdiff_t>(py) * display_.cbxPitch;
        std::memcpy(at, &pixel, sizeof pixel);
      }
    }
  }
}
