/*
 * Paints the message window's glyph cells into the back buffer. Draw picks the cells (the backlog
 * page in backlog view), greys backlog cells, and passes them to DrawGlyphs. DrawGlyphs selects
 * the private one-bit bitmap and the shared message font, turns each cell that is due into a side
 * x side grid of levels 0..63 (from the symbol table or by supersampling), and paints it with
 * PaintLevels, shadow first. Each visited cell is left at state 0, so it is painted again only
 * after MarkGlyphs or MarkDirtyGlyphs sets it to 1.
 */
#include <algorithm>

#include "engine/pictures/picture_rgb565.h"
#include "engine/raster/raster_pixel.h"
#include "engine/text/glyph_sampler.h"
#include "engine/text/message_font.h"
#include "engine/text/message_window.h"
#include "engine/text/symbol_glyphs.h"

namespace {

// Draw adds 1 to the clamped level, so the supersampling factor never exceeds kMaxSupersampling.
constexpr std::uint32_t kMaxAntiAliasLevel = kMaxSupersampling - 1;

// 0x00BBGGRR as a pixel.
std::uint16_t CellColorToRgb565(std::uint32_t color) {
  return PackRgb565(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// levels: side x side of 0..63. Each level l > 0 at (i, j) lands at
// (left + i, top + j), clipped to the buffer: 63 writes pixel, others blend
// it in.
void PaintLevels(const Rgb565Pixels& target, const std::uint8_t* levels, int side, int left, int top,
                 std::uint16_t pixel) {
  const int width = static_cast<int>(target.width);
  const int height = static_cast<int>(target.height);
  // A negative top starts at the first visible row: top -3 begins at j = 3, and rows past the
  // buffer end the loop.
  for (int j = std::max(0, -top); j < side && top + j < height; ++j) {
    std::uint16_t* row = target.pixels + static_cast<std::ptrdiff_t>(top + j) * target.stride;
    for (int i = std::max(0, -left); i < side && left + i < width; ++i) {
      const std::uint8_t level = levels[j * side + i];
      if (level == 0) continue;
      row[left + i] = AlphaPixel(pixel, row[left + i], level);
    }
  }
}

}  // namespace

int CMessageWindow::Draw(const Rgb565Pixels& target, std::uint32_t antiAliasLevel, std::uint32_t shadow) {
  if (!shown) return 1;
  std::uint32_t count = 0;
  GlyphCell* page = PageCells(&count);
  if (!page) return 1;
  if (backlogView) {
    for (std::uint32_t i = 0; i < count; ++i) {
      // The colour is written into the cell itself; cells on kBacklogKeptRow keep theirs.
      if (page[i].top != kBacklogKeptRow) page[i].color = kBacklogColor;
    }
  }
  // Level 0 gives factor 1; larger levels are clamped before the 1 is added.
  DrawGlyphs(target, page, count, static_cast<int>(std::min(antiAliasLevel, kMaxAntiAliasLevel)) + 1, shadow);
  return 1;
}

void CMessageWindow::DrawGlyphs(const Rgb565Pixels& target, GlyphCell* page, std::uint32_t count, int factor,
                                std::uint32_t shadow) {
  // Without the bitmap's device context nothing is drawn and no cell state changes.
  if (!textBitmap_.dc) return;
  HGDIOBJ previousBitmap = SelectObject(textBitmap_.dc, textBitmap_.bitmap);
  if (!gMessageFont.handle) CreateMessageFont(gMessageFont.size, gMessageFont.weightIndex);
  HGDIOBJ previousFont = gMessageFont.handle ? SelectObject(textBitmap_.dc, gMessageFont.handle) : nullptr;
  SetBkColor(textBitmap_.dc, RGB(0, 0, 0));
  SetTextColor(textBitmap_.dc, RGB(255, 255, 255));
  SetBkMode(textBitmap_.dc, TRANSPARENT);
  std::vector<std::uint8_t> levels;
  for (std::uint32_t k = 0; k < count; ++k) {
    GlyphCell& cell = page[k];
    if (cell.state == 0) continue;
    // Cleared before the size test, so a size-0 cell counts as drawn without being painted.
    cell.state = 0;
    const int side = cell.cellSize;
    if (side <= 0) continue;
    levels.assign(static_cast<std::size_t>(side) * side, 0);
    if (const std::uint8_t* special = FindSpecialGlyph(cell.code, side)) {
      // Symbol bytes 0..255 become levels 0..63.
      std::transform(special, special + levels.size(), levels.begin(), [](std::uint8_t b) { return b >> 2; });
    } else {
      const int s = FitSupersampling(side, factor, kTextBitmapSide);
      // Cells of different sizes recreate the shared font each time the needed size changes.
      if (side * s != gMessageFont.size) {
        CreateMessageFont(side * s, gMessageFont.weightIndex);
        if (gMessageFont.handle) SelectObject(textBitmap_.dc, gMessageFont.handle);
      }
      SampleGlyph(textBitmap_, cell.code, side, s, counts_);
      std::transform(counts_.begin(), counts_.end(), levels.begin(),
                     [s](std::uint8_t set) { return static_cast<std::uint8_t>(63 * set / (s * s)); });
    }
    // Black shadow first, one pixel down and right, so the glyph covers it.
    if (shadow) PaintLevels(target, levels.data(), side, cell.left + 1, cell.top + 1, 0);
    PaintLevels(target, levels.data(), side, cell.left, cell.top, CellColorToRgb565(cell.color));
  }
  if (previousFont) SelectObject(textBitmap_.dc, previousFont);
  if (previousBitmap) SelectObject(textBitmap_.dc, previousBitmap);
}
