/*
 * Types a message into a page of glyph cells. Setup places the window and resets pen, font and
 * counters, and AppendText points the cursor at new text. LayoutText is then called repeatedly and
 * turns characters into cells one at a time, each once the clock passes the typing delay, adding
 * every cell's box to the dirty list. Cells carry a state that MarkGlyphs, MarkDirtyGlyphs and
 * SetVisible set to 1 to request a redraw, leaving states of 2 and above alone. PageCells gives
 * the live page or, while backlogView is set, a page taken from the backlog.
 */
#include "engine/text/message_window.h"

#include <algorithm>

#include "common/sjis_string.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/pictures/picture_design_space.h"
#include "engine/runtime/engine_clock.h"
#include "engine/text/message_font.h"

namespace {

constexpr std::int32_t kTextInset = 16;

// Punctuation that may hang past the line's character limit: "、", "。", "」".
bool MayHang(unsigned char first, unsigned char second) {
  return first == 0x81 && (second == 0x41 || second == 0x42 || second == 0x76);
}

}  // namespace

CMessageWindow::CMessageWindow() {
  EntryList::Init(&backlog);
  typingClock = GetClockMs();
  textBitmap_.Create(kTextBitmapSide);
}

CMessageWindow::~CMessageWindow() {
  textBitmap_.Release();
  EntryList::Clear(&backlog);
}

int CMessageWindow::Setup(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  // The window position is kept times 1000; SetTextOrigin divides it back.
  windowX1000 = DesignXToScreen(x) * 1000;
  windowY1000 = DesignYToScreen(y) * 1000;
  windowWidth = DesignXToScreen(w);
  windowHeight = DesignYToScreen(h);
  cursor = nullptr;
  // Text starts 16 screen px inside the window's top-left; the inset is not converted from design
  // px.
  textLeft = DesignXToScreen(x) + kTextInset;
  textTop = DesignYToScreen(y) + kTextInset;
  charSpacing = 0;
  lineSpacing = 0;
  penX = textLeft;
  penY = textTop;
  fontSize = 24;
  charsInLine = 0;
  lineCount = 0;
  textHidden = 0;
  shown = 0;
  backlogView = 0;
  backlogIndex = -1;
  waitFactor = 50;
  // The font is rebuilt at the default size 24, keeping the current weight.
  CreateMessageFont(24, gMessageFont.weightIndex);
  instant = 0;
  text[0] = '\0';
  return 1;
}

void CMessageWindow::AppendText(const char* source) {
  cursor = source;
  // textStart is what typedOffset, the count of bytes consumed so far, is measured from.
  textStart = source;
  typingClock = GetClockMs();
  typedOffset = 0;
  countChars = 0;
  // text gathers every appended string until ClearText; a null source still sets the cursor to
  // null, so LayoutText returns 1 at once.
  if (source) StrAppend(text, source);
}

void CMessageWindow::ClearText() {
  for (GlyphCell& cell : cells) {
    cell.inUse = 0;
    cell.state = 0;
  }
  cellCount = 0;
  // Only the cells and text are cleared; the pen position and line counters stay.
  text[0] = '\0';
}

void CMessageWindow::BreakLine() {
  penX = textLeft;
  // The line height converts the font size with DesignXToScreen, the same conversion the glyph
  // size uses.
  penY += DesignXToScreen(fontSize) + lineSpacing;
  charsInLine = 0;
  ++lineCount;
}

int CMessageWindow::LayoutText(const ConfigOptions& options, InputState& input, CDirtyRectList& dirtyList,
                               std::uint32_t speed) {
  // Returns 1 once all text is laid out and 0 while waiting on the typing clock.
  if (!cursor) return 1;
  bool advanced = false;
  for (;;) {
    const auto byte = static_cast<unsigned char>(*cursor);
    if (byte == '\0') {
      typedOffset = static_cast<std::uint32_t>(cursor - textStart);
      return 1;
    }
    // A '/' breaks the line; backslash and newline are dropped without output.
    if (byte == '/') {
      BreakLine();
      ++cursor;
      continue;
    }
    if (byte == '\\' || byte == '\n') {
      ++cursor;
      continue;
    }
    // A fresh press (state 1) of tap, C or right removes the delay for the rest of this call.
    if (input[INPUT_TAP] == 1 || input[INPUT_C] == 1 || input[INPUT_RIGHT] == 1) {
      // 2 reads as "still held": no screen takes it for a new press.
      input[INPUT_TAP] = 0;
      input[INPUT_C] = 2;
      input[INPUT_RIGHT] = 2;
      advanced = true;
    }
    const bool noDelay = instant || options[SKIP_RUNNING] || input[INPUT_LEFT] > 0 || advanced;
    // E.g. MESSAGE_SPEED 5 and speed 20 give a delay of 10 ms per character.
    const std::uint32_t delay = noDelay ? 0 : options[MESSAGE_SPEED] * speed / 10;
    // Signed difference, so typing goes on across a wrap of the clock.
    if (static_cast<std::int32_t>(GetClockMs() - (typingClock + delay)) < 0) {
      typedOffset = static_cast<std::uint32_t>(cursor - textStart);
      return 0;
    }
    // Once the page is full the rest of the current string is skipped without cells, so the loop
    // reaches the terminator.
    if (cellCount >= kPageCells) {
      cursor += StrLength(cursor);
      continue;
    }
    // A lead byte followed by the terminator is taken as a one-byte character, so the cursor never
    // steps past the end.
    const bool wide = IsSjisLeadByte(byte) && cursor[1] != '\0';
    const auto second = static_cast<unsigned char>(wide ? cursor[1] : 0);
    cursor += wide ? 2 : 1;
    if (countChars) ++countedChars;
    // Wrapping happens before the character is placed; hanging punctuation stays on the full line,
    // making that line one character longer.
    if (charsInLine >= charsPerLine && !MayHang(byte, second)) BreakLine();
    // glyphScale is in percent; e.g. glyphScale 100 and fontSize 24 give g = DesignXToScreen(24).
    const std::int32_t g = DesignXToScreen(static_cast<std::int32_t>(glyphScale) * fontSize / 100);
    GlyphCell& cell = cells[cellCount];
    cell.inUse = 1;
    cell.left = static_cast<std::int16_t>(penX);
    cell.top = static_cast<std::int16_t>(penY);
    // The cell box is one px larger than the glyph, and the dirty box adds one more px on the
    // right and bottom.
    cell.right = static_cast<std::int16_t>(penX + g + 1);
    cell.bottom = static_cast<std::int16_t>(penY + g + 1);
    cell.cellSize = g;
    // The lead byte goes in the low byte and the trail byte in the high one; a one-byte character
    // has trail 0.
    cell.code = static_cast<std::uint16_t>(byte | second << 8);
    cell.color = textColor;
    cell.state = 1;
    ++charsInLine;
    RECT box{cell.left, cell.top, cell.right + 1, cell.bottom + 1};
    dirtyList.Add(&box, 0);
    // A one-byte character advances by half the glyph scale, about half a wide glyph.
    const std::int32_t step = wide ? g : DesignXToScreen(static_cast<std::int32_t>(glyphScale) * fontSize / 200);
    penX += step + charSpacing;
    ++cellCount;
    // typingClock moves by the delay rather than to now, so characters that fell due during a slow
    // frame all come out in this call.
    typingClock += delay;
  }
}

GlyphCell* CMessageWindow::PageCells(std::uint32_t* count) {
  if (!backlogView) {
    *count = cellCount;
    return cells;
  }
  std::uint32_t stored = 0;
  auto* page = static_cast<GlyphCell*>(EntryList::GetFromEnd(&backlog, backlogIndex, &stored));
  *count = page ? std::min(stored, kPageCells) : 0;
  return page;
}

int CMessageWindow::MarkGlyphs(int redraw) {
  // Only a shown window marks cells.
  if (shown != 1) return 0;
  for (GlyphCell& cell : cells) {
    // redraw 0 clears every state; otherwise states 0 and 1 become 1 and higher states stay.
    if (!redraw) {
      cell.state = 0;
    } else if (cell.state < 2) {
      cell.state = 1;
    }
  }
  return 1;
}

void CMessageWindow::MarkDirtyGlyphs(const CDirtyRectList& dirtyList) {
  std::uint32_t count = 0;
  GlyphCell* page = PageCells(&count);
  if (!shown || !page) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    GlyphCell& cell = page[i];
    // Only cells in state 0 or 1 that overlap a dirty area are marked, so glyphs under a redrawn
    // area are drawn again.
    if ((cell.state == 0 || cell.state == 1) && dirtyList.Intersects(cell.left, cell.top, cell.right, cell.bottom)) {
      cell.state = 1;
    }
  }
}

void CMessageWindow::SetFontSize(std::int64_t size) {
  // Sizes below 0 become 0 and sizes above kMaxFontSize become kMaxFontSize.
  fontSize = static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 0, kMaxFontSize));
}

void CMessageWindow::SetSpacing(std::int32_t dx, std::int32_t dy) {
  charSpacing = DesignXToScreen(dx);
  lineSpacing = DesignYToScreen(dy);
}

void CMessageWindow::SetTextOrigin(std::int32_t dx, std::int32_t dy) {
  // Moves both the text origin and the pen, measured from the window's top-left without the 16 px
  // inset.
  textLeft = penX = windowX1000 / 1000 + DesignXToScreen(dx);
  textTop = penY = windowY1000 / 1000 + DesignYToScreen(dy);
}

void CMessageWindow::SetVisible(int on) {
  shown = on != 0 ? 1 : 0;
  // Any call clears textHidden, whichever way visibility goes.
  textHidden = 0;
  if (shown) {
    for (GlyphCell& cell : cells) {
      if (cell.state < 2) cell.state = 1;
    }
  }
}

void CMessageWindow::SetLineLimits(std::int32_t chars, std::int32_t lines) {
  // chars is the count at which LayoutText wraps a line.
  charsPerLine = chars;
  lineLimit = lines;
}
