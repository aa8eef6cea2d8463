/*
 * Tests CWindowFrames on a CGameEngine whose picture archive holds six flat pictures that differ
 * only in width, so the width in the frame slot tells which frame picture was chosen. SetUp builds
 * that archive before ResetWindowParts loads the window parts, the name plate and the frame for a
 * new game. The tests cover how the frame type and the NOVEL/WINDOW layout interact, the message
 * window's geometry scaled from design to screen units, showing and hiding every window sprite
 * together, the button highlight, the name plate, the timing of the page-end icon, and a speaker
 * name rendered through the engine's frame pipeline. TearDown drops the message window and deletes
 * the message font before the base fixture tears down.
 */
#include "game/frames/window_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/pictures/picture_design_space.h"
#include "engine/shell/game_engine.h"
#include "engine/text/message_font.h"
#include "engine/text/message_window.h"
#include "host/time/time_api.h"
#include "tests/support/engine_archives.h"
#include "tests/support/flat_rbp.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/text_fixture.h"

namespace {

// The window pictures, each a flat picture whose width tells it apart.
const struct {
  const char* name;
  std::uint32_t width;
} kPictures[] = {{"M_frame_NVL.rbp", 10}, {"M_frame_A.rbp", 11},    {"M_frame_B.rbp", 12},
                 {"M_frame_C.rbp", 13},   {"M_frame_name.rbp", 14}, {"WIN_PARTS.rbp", 15}};

class WindowFramesTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    std::vector<MlzEntrySource> entries;
    // Each picture is 2 rows high and differs from the others only by the width in kPictures.
    for (const auto& p : kPictures) entries.push_back({p.name, FlatRbp(p.width, 2, 0x80, 0x80, 0x80, 0, 0), true});
    UsePictureArchive(engine, dir, entries);
    // Loads from the archive just installed, so it must come after UsePictureArchive.
    frames.ResetWindowParts();
  }
  void TearDown() override {
    engine.messageWindow.reset();
    DeleteMessageFont();
    TextTest::TearDown();
  }

  std::uint32_t FrameWidth() const {
    const CImage* picture = engine.pictureSlots.Get(kFrameSlot);
    // An empty frame slot reads as width 0, which is how the tests detect that no frame was
    // loaded.
    return picture != nullptr ? picture->width : 0;
  }
  // Returns null when no sprite sits at that index.
  CSpritePart* Sprite(int index) { return engine.sprites[static_cast<std::size_t>(index)].get(); }

  ScopedTempDir dir{"novel_frames_"};
  CGameEngine engine;
  // Declared after engine because members are built in declaration order and frames holds a
  // reference to engine.
  CWindowFrames frames{engine};
};

TEST_F(WindowFramesTest, FrameTypeWaitsInNovelModeUntilTheWindowLayout) {
  // Frame types 0, 1 and 2 map to frames A, B and C, with widths 11, 12 and 13.
  EXPECT_EQ(FrameWidth(), 11u);  // a new game: WINDOW, frame A
  EXPECT_EQ(engine.pictureSlots.Get(kWindowPartsSlot)->width, 15u);
  EXPECT_EQ(engine.pictureSlots.Get(kNamePlateSlot)->width, 14u);
  frames.SetWindowType("NOVEL");
  EXPECT_EQ(FrameWidth(), 10u);
  const CMessageWindow* novelWindow = engine.messageWindow.get();
  const CSpritePart* novelFrame = Sprite(kFrameSprite);
  // In novel layout the type is only recorded: the frame picture, the window object and the frame
  // sprite stay the same.
  frames.SetFrameType(2);
  EXPECT_EQ(FrameWidth(), 10u);
  EXPECT_EQ(engine.messageWindow.get(), novelWindow);
  EXPECT_EQ(Sprite(kFrameSprite), novelFrame);
  frames.SetWindowType("WINDOW");
  // Back in window layout, the type 2 stored while in novel layout loads frame C.
  EXPECT_EQ(FrameWidth(), 13u);
  frames.SetFrameType(1);
  EXPECT_EQ(FrameWidth(), 12u);
  // A type outside 0..2 loads no frame.
  frames.SetFrameType(3);
  EXPECT_EQ(FrameWidth(), 0u);
  EXPECT_EQ(Sprite(kFrameSprite), nullptr);
  EXPECT_NE(engine.messageWindow, nullptr);
}

// The mode is a keyword: ASCII case is ignored, and anything but "NOVEL" is
// the window layout.
TEST_F(WindowFramesTest, WinTypeReadsItsKeywordInAnyCase) {
  const struct {
    const char* mode;
    std::uint32_t novel;
  } cases[] = {{"NOVEL", 1}, {"novel", 1}, {"Novel", 1}, {"WINDOW", 0}, {"window", 0}, {"NOVELS", 0}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Sets the opposite layout first so that every case makes a real switch.
    frames.SetWindowType(c.novel ? "WINDOW" : "NOVEL");
    frames.SetWindowType(c.mode);
    EXPECT_EQ(frames.novel, c.novel);
    // In window layout the frame type is still 0 from the reset, so frame A (width 11) is loaded.
    EXPECT_EQ(FrameWidth(), c.novel ? 10u : 11u);
  }
}

TEST_F(WindowFramesTest, EachLayoutSetsUpItsWindowObject) {
  const struct {
    const char* mode;
    std::int32_t top, height;
  } cases[] = {{"NOVEL", 0, 600}, {"WINDOW", 429, 171}};
  for (const auto& c : cases) {
    frames.SetWindowType(c.mode);
    // Worked for WINDOW: the top is 429 * 4 / 5 = 343 (343000 in thousandths), the height is 136,
    // the text top is 343 + 52 = 395, and the line spacing is 6.
    const CMessageWindow& w = *engine.messageWindow;
    // 640 x 480 screen: design values x 4 / 5.
    EXPECT_EQ(w.windowX1000, 0) << c.mode;
    EXPECT_EQ(w.windowY1000, c.top * 4 / 5 * 1000) << c.mode;
    EXPECT_EQ(w.windowWidth, 640) << c.mode;
    EXPECT_EQ(w.windowHeight, c.height * 4 / 5) << c.mode;
    EXPECT_EQ(w.fontSize, 24) << c.mode;
    EXPECT_EQ(w.textLeft, 0) << c.mode;
    EXPECT_EQ(w.textTop, c.top * 4 / 5 + 66 * 4 / 5) << c.mode;
    EXPECT_EQ(w.charSpacing, 0) << c.mode;
    EXPECT_EQ(w.lineSpacing, 8 * 4 / 5) << c.mode;
    EXPECT_EQ(w.waitFactor, 24u) << c.mode;
    EXPECT_EQ(w.charsPerLine, 48) << c.mode;
    EXPECT_EQ(w.lineLimit, 3) << c.mode;
    const CSpritePart& frame = *Sprite(kFrameSprite);
    // The sprite keeps unscaled design coordinates, in thousandths for the position.
    EXPECT_EQ(frame.designY1000, c.top * 1000) << c.mode;
    EXPECT_EQ(frame.designHeight, c.height) << c.mode;
    EXPECT_EQ(frame.priority, 6) << c.mode;
    // Built while hidden: window and frame stay hidden.
    EXPECT_EQ(w.shown, 0u) << c.mode;
    EXPECT_EQ(frame.visible, 0u) << c.mode;
  }
  // Once the frames are shown, a layout switch rebuilds the window shown and closes the open page.
  frames.ShowMessageWindow(1);
  frames.pageOpen = 1;
  frames.SetWindowType("NOVEL");
  EXPECT_EQ(engine.messageWindow->shown, 1u);
  EXPECT_EQ(Sprite(kFrameSprite)->visible, 1u);
  EXPECT_EQ(frames.pageOpen, 0u);
}

TEST_F(WindowFramesTest, ShowingAndHidingMovesEveryWindowSpriteTogether) {
  // These three calls create the plate, the speaker-name sprite, the page-end icon and a
  // highlight, so all five sprites exist to be shown.
  frames.ShowNamePlate("name");
  frames.PageEndIcon(1);
  frames.SelectWindowButton(0);
  const int parts[] = {kFrameSprite, kNamePlateSprite, kSpeakerNameSprite, kPageEndIconSprite, kButtonSprite};
  frames.ShowMessageWindow(1);
  for (int part : parts) {
    ASSERT_NE(Sprite(part), nullptr) << part;
    EXPECT_EQ(Sprite(part)->visible, 1u) << part;
  }
  EXPECT_EQ(engine.messageWindow->shown, 1u);

  frames.ShowMessageWindow(0);
  for (int part : parts) EXPECT_EQ(Sprite(part)->visible, 0u) << part;
  EXPECT_EQ(frames.shown, 0u);
  // A second hide touches nothing but the hidden-by-user mark.
  Sprite(kFrameSprite)->SetVisible(1);
  engine.messageWindow->textHidden = 1;
  // Hiding while already hidden returns 1 and only clears textHidden; the frame made visible by
  // hand stays visible.
  EXPECT_EQ(frames.ShowMessageWindow(0), 1);
  EXPECT_EQ(Sprite(kFrameSprite)->visible, 1u);
  EXPECT_EQ(engine.messageWindow->textHidden, 0u);

  frames.DestroyMessageWindow();
  EXPECT_EQ(engine.messageWindow, nullptr);
  // With no window object, showing still returns 1 and records the shown state.
  EXPECT_EQ(frames.ShowMessageWindow(1), 1);
  EXPECT_EQ(frames.shown, 1u);
}

TEST_F(WindowFramesTest, ButtonHighlightIsRemadeOnlyWhenItChanges) {
  frames.SelectWindowButton(2);
  CSpritePart* highlight = Sprite(kButtonSprite);
  ASSERT_NE(highlight, nullptr);
  // The position is in thousandths of design pixels; the source rectangle in the window-parts
  // picture is in screen pixels, so 192 becomes 153.
  EXPECT_EQ(highlight->designX1000, (112 + 192) * 1000);
  EXPECT_EQ(highlight->designY1000, 576 * 1000);
  EXPECT_EQ(highlight->priority, 5);
  EXPECT_EQ(highlight->node.imageSlot, kWindowPartsSlot);
  EXPECT_EQ(highlight->node.srcLeft, 192 * 4 / 5);
  frames.SelectWindowButton(2);
  // Selecting the same button again keeps the same sprite object.
  EXPECT_EQ(Sprite(kButtonSprite), highlight);
  frames.redrawRequest = 1;
  // A pending redraw request remakes the highlight even when nothing changed, and the request is
  // then cleared.
  frames.SelectWindowButton(2);
  EXPECT_NE(Sprite(kButtonSprite), nullptr);
  EXPECT_EQ(frames.redrawRequest, 0u);
  // Neither 6 nor -1 gets a highlight sprite, yet the value is still stored as the selection.
  for (int none : {6, -1}) {
    frames.SelectWindowButton(none);
    EXPECT_EQ(Sprite(kButtonSprite), nullptr) << none;
    EXPECT_EQ(frames.selectedButton, none);
  }
}

TEST_F(WindowFramesTest, NamePlateComesAndGoes) {
  frames.ShowNamePlate("speaker");
  const CSpritePart* plate = Sprite(kNamePlateSprite);
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->node.imageSlot, kNamePlateSlot);
  EXPECT_EQ(plate->designY1000, 420 * 1000);
  EXPECT_EQ(plate->designWidth, 368);
  EXPECT_EQ(plate->designHeight, 49);
  EXPECT_EQ(plate->priority, 6);
  frames.RemoveNamePlate();
  EXPECT_EQ(Sprite(kNamePlateSprite), nullptr);
  // Removing a plate that is already gone must be harmless.
  frames.RemoveNamePlate();
}

TEST_F(WindowFramesTest, PageEndIconCyclesSevenFramesEvery700Ms) {
  HostClockSetVirtualNow(1000);
  frames.PageEndIcon(1);
  CSpritePart* icon = Sprite(kPageEndIconSprite);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->node.reserved & kPageEndIconLayerFlag, kPageEndIconLayerFlag);
  EXPECT_EQ(icon->designX1000, 694 * 1000);
  EXPECT_EQ(icon->designY1000, 526 * 1000);
  // A second show keeps the running icon.
  frames.PageEndIcon(1);
  EXPECT_EQ(Sprite(kPageEndIconSprite), icon);

  std::vector<int> sources;
  std::uint32_t level = 256;
  // The steps are 100 ms apart from the show time of 1000. The step at 1700 is 700 ms in and wraps
  // to frame 0, so 1800 shows frame 1 again.
  for (std::uint32_t t = 1000; t <= 1800; t += 100) {
    HostClockSetVirtualNow(t);
    icon->Update(&level);
    // Each offset is scaled on its own and truncated: frame 3 is 144 * 4 / 5 = 115, not 3 * 38.
    sources.push_back(icon->node.srcLeft);
  }
  // Source x 48 k design px (x 4 / 5 on this screen), back to 0 after 700 ms.
  EXPECT_EQ(sources, (std::vector<int>{0, 38, 76, 115, 153, 192, 230, 0, 38}));
  EXPECT_EQ(icon->node.srcTop, 52 * 4 / 5);

  frames.PageEndIcon(0);
  EXPECT_EQ(Sprite(kPageEndIconSprite), nullptr);
  // Hiding the icon both removes its sprite and clears the shown flag.
  EXPECT_EQ(frames.iconShown, 0u);
}

// The white pixels of one frame drawn as the frame tick draws it: their
// count and bounding box (left, top, right, bottom), in screen pixels.
struct WhiteArea {
  int count = 0;
  // Inverted start values, so the first white pixel found sets all four edges.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

// Repeats one frame tick: the draw lists are rebuilt, the whole screen is marked dirty with the
// background cleared so that everything repaints, and the dirty list is emptied afterwards so the
// next call starts fresh. The scan assumes the back buffer's rows are exactly width pixels apart.
WhiteArea DrawAndFindWhite(CGameEngine& engine) {
  engine.ClearDrawLists();
  engine.BuildDrawLists();
  engine.RemoveFinishedSprites();
  engine.InvalidateMovedSprites();
  engine.backgroundClear = 1;
  const auto width = static_cast<int>(engine.backBuffer->GetWidth());
  const auto height = static_cast<int>(engine.backBuffer->GetHeight());
  RECT screen{0, 0, width, height};
  engine.dirtyList->Add(&screen, 1);
  engine.RenderFrame(engine.LayerListHead());
  engine.dirtyList->Clear();
  WhiteArea area;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // 0xFFFF is white in RGB565.
      if (engine.backBuffer->GetPixels()[static_cast<std::size_t>(y) * width + x] != 0xFFFF) continue;
      ++area.count;
      area.left = std::min(area.left, x);
      area.top = std::min(area.top, y);
      area.right = std::max(area.right, x);
      area.bottom = std::max(area.bottom, y);
    }
  }
  return area;
}

// The speaker's name drawn white on the plate at the window's origin +
// (76, 3), in both screen sizes and both layouts; it hides and shows with
// the window and goes with the plate.
TEST_F(WindowFramesTest, TheSpeakersNameIsDrawnOnThePlateAndGoesWithIt) {
  const std::string tobaru = "\x83\x67\x83\x6F\x83\x8B";  // three full-width glyphs
  const struct {
    std::int32_t screenW, screenH;
    const char* layout;
    std::int32_t designTop;
  } cases[] = {{640, 480, "WINDOW", 432}, {320, 240, "WINDOW", 432}, {640, 480, "NOVEL", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.screenW) + " " + c.layout);
    SetScreenWidth(c.screenW);
    SetScreenHeight(c.screenH);
    CGameEngine shown;
    // Each case builds its own engine so that the dirty list and back buffer follow the screen
    // size set just above.
    shown.dirtyList->SetSize(c.screenW, c.screenH);
    shown.pictureSlots.SetArchivePaths(dir.EnginePath("pict.mlz").c_str(), dir.EnginePath("pict.mlz").c_str());
    CWindowFrames window(shown);
    window.ResetWindowParts();
    window.SetWindowType(c.layout);
    window.ShowMessageWindow(1);
    // The flat grey pictures contain no white, so before a name is shown the count is 0.
    EXPECT_EQ(DrawAndFindWhite(shown).count, 0);

    window.ShowNamePlate(tobaru.c_str());
    // Glyph size in design pixels: a 24-pixel font scaled by the window's glyph scale, in percent.
    const std::int32_t glyph = shown.messageWindow->glyphScale * 24 / 100;
    const WhiteArea name = DrawAndFindWhite(shown);
    EXPECT_EQ(name.left, DesignXToScreen(76));
    EXPECT_EQ(name.top, DesignYToScreen(c.designTop));
    // Each glyph's width is scaled on its own, so three glyphs span 3 * DesignXToScreen(glyph)
    // screen pixels.
    EXPECT_EQ(name.right, DesignXToScreen(76) + 3 * DesignXToScreen(glyph) - 1);
    EXPECT_EQ(name.bottom, DesignYToScreen(c.designTop) + DesignXToScreen(glyph) - 1);
    EXPECT_GT(name.count, 0);
    // Redrawn frames keep it.
    EXPECT_EQ(DrawAndFindWhite(shown).count, name.count);

    window.ShowMessageWindow(0);
    EXPECT_EQ(DrawAndFindWhite(shown).count, 0);
    window.ShowMessageWindow(1);
    EXPECT_EQ(DrawAndFindWhite(shown).count, name.count);

    // A page without a speaker removes the plate and the name with it.
    window.RemoveNamePlate();
    EXPECT_EQ(DrawAndFindWhite(shown).count, 0);
    EXPECT_EQ(shown.sprites[kSpeakerNameSprite], nullptr);
    // Removing the plate frees the speaker-name sprite and its picture slot as well.
    EXPECT_EQ(shown.pictureSlots.Get(kSpeakerNameSlot), nullptr);
    shown.messageWindow.reset();
  }
  // Restores the 640 x 480 screen that the other tests in this fixture assume.
  SetScreenWidth(640);
  SetScreenHeight(480);
}

}  // namespace
