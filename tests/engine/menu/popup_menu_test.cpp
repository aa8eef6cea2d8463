/*
 * Exercises CPopupMenu on a FakeMenuDisplay: the panel's size and pixels, highlight movement,
 * level changes, icons, hit tests, header text and rectangle turning. Each test calls Open with a
 * layout before adding nodes, because Open replaces the menu. Show then draws the panel into the
 * menu's canvas and onto the display. Several tests snapshot the whole display block, canaries
 * included, and require Hide or a redraw to give it back byte for byte.
 */
#include "engine/menu/popup_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/menu/menu_fixture.h"
#include "tests/support/popup_menu_colours.h"

namespace {

// The last layout swaps the pitches' roles: through Address, landscape x walks contiguous memory
// backwards and y strides by 1280 bytes.
constexpr MenuDisplay kLayouts[] = {
    {640, 480, 2, 960},    // plain
    {640, 480, 2, 1024},   // padded rows
    {640, 480, 2, -960},   // negative y pitch
    {320, 240, 2, 480},    // small screen
    {640, 480, 1280, -2},  // a landscape panel: rows of 640 pixels, seen turned
};
// This is the root level's label as the breadcrumb prints it.
constexpr char kTop[] = "\xC4\xAF\xCC\xDF";
constexpr std::uint16_t kGrey = 0x8410;

class PopupMenuTest : public MenuTest {
 protected:
  // Root: 0 submenu "Load" (two slots), 1 separator, 2 "Off" disabled,
  // 3 "Chk" checked, 4 "Exit".
  void Build() {
    // Ids are looked up across the tree with a null node: SetEnabled and SetChecked find 41 and 42
    // that way. The submenu and the separator both carry id 0. The second AddNode hangs the "Load"
    // level under the root.
    MenuNode* root = menu_->AddNode(nullptr, 0);
    menu_->AddItem(root, 0, kMenuSubmenu, "Load");
    menu_->AddItem(root, 0, kMenuSeparator, "");
    menu_->AddItem(root, 41, kMenuCommand, "Off");
    menu_->AddItem(root, 42, kMenuCommand, "Chk");
    menu_->AddItem(root, 43, kMenuCommand, "Exit");
    menu_->SetEnabled(nullptr, 41, 0);
    menu_->SetChecked(nullptr, 42, 1);
    MenuNode* load = menu_->AddNode(root, 0);
    // The 60-character slot makes the "Load" level's panel wider than the root's, at more than 380
    // pixels.
    menu_->AddItem(load, 100, kMenuCommand, std::string(60, 'w').c_str());
    menu_->AddItem(load, 101, kMenuCommand, "Slot");
  }
  std::string Breadcrumb() const {
    char breadcrumb[512];
    char status[128];
    // The header is composed afresh on each call, so these helpers see the current version, rate,
    // clock and figures.
    menu_->ComposeHeader(breadcrumb, status);
    return breadcrumb;
  }
  std::string Status() const {
    char breadcrumb[512];
    char status[128];
    menu_->ComposeHeader(breadcrumb, status);
    return status;
  }
};

TEST_F(PopupMenuTest, PanelSizeBordersRulesSeparatorsAndMarks) {
  Open(kLandscape);
  Build();
  menu_->Show(nullptr);
  // The status line "[2000-01-01 00:00][100%][32MB(50%)][128MB]" is the longest text.
  const int w = 44 * 6;
  // Five item rows of 13 pixels, starting at y 34, plus 40 pixels of title, rules and margins.
  const int h = 5 * 13 + 40;
  ASSERT_EQ(menu_->PanelWidth(), w);
  ASSERT_EQ(menu_->PanelHeight(), h);
  struct Pixel {
    int x, y;
    // The table checks, in turn: the panel colour at the corners, a white bevel inside a dark and
    // black outer edge, the grey-over-white rule under the title at y 29 and 30 and the separator
    // rule at y 53 and 54, item text, the check mark of item 3 (rows 73 to 85) and the submenu
    // arrow. A pixel just right of the panel must still equal what was already on the display
    // there.
    std::uint16_t colour;
  } expected[] = {
      {0, 0, kMenuPanelColour},
      {1, 1, 0xFFFF},
      {1, h - 3, 0xFFFF},
      {w - 3, 1, 0xFFFF},
      {1, h - 2, 0x4208},
      {w - 2, 5, 0x4208},
      {5, h - 1, 0x0000},
      {w - 1, 5, 0x0000},
      {0, h - 1, kMenuPanelColour},
      {w - 1, 0, kMenuPanelColour},
      {5, 29, kMenuPanelColour},
      {6, 29, kGrey},
      {6, 30, 0xFFFF},
      {w - 7, 30, 0xFFFF},
      {w - 6, 30, kMenuPanelColour},
      {11, 53, kMenuPanelColour},
      {12, 53, kGrey},
      {12, 54, 0xFFFF},
      {w - 13, 54, 0xFFFF},
      {w - 12, 54, kMenuPanelColour},
      {12, 36, 0x0000},  // enabled text (a fake glyph's rows below the first are solid)
      {12, 62, kGrey},   // disabled text in grey ...
      {30, 65, 0xFFFF},  // ... over its white copy one pixel down and right
      {29, 72, 0xFFFF},
      {8, 77, 0x0000},
      {5, 78, 0x0000},
      {6, 78, kMenuPanelColour},
      {7, 78, 0x0000},
      {w - 9, 37, 0x0000},
      {w - 10, 37, kMenuPanelColour},
      {w - 6, 40, 0x0000},
      {w, 5, display_->At(w, 5)},
  };
  for (const Pixel& p : expected) {
    // Canvas and display must agree, since Show copies the drawn canvas out to the screen.
    EXPECT_EQ(CanvasAt(p.x, p.y), p.colour) << p.x << "," << p.y;
    EXPECT_EQ(display_->At(p.x, p.y), p.colour) << "display " << p.x << "," << p.y;
  }
}

TEST_F(PopupMenuTest, DisabledMarksAreGreyWithAWhiteShadow) {
  Open(kLandscape);
  Build();
  menu_->SetEnabled(nullptr, 42, 0);
  menu_->SetEnabled(nullptr, 0, 0);
  menu_->Show(nullptr);
  const int w = menu_->PanelWidth();
  // Check row 4 (000010) at x 8, y 77; row 5 (010110) at x 5, 7, 8.
  EXPECT_EQ(CanvasAt(8, 77), kGrey);
  // The shadow sits one pixel down and right of the grey ink.
  EXPECT_EQ(CanvasAt(9, 78), 0xFFFF);
  EXPECT_EQ(CanvasAt(8, 78), kGrey) << "ink is never covered by a shadow";
  // Arrow row 3 (010000) at x w - 9, y 37.
  EXPECT_EQ(CanvasAt(w - 9, 37), kGrey);
  EXPECT_EQ(CanvasAt(w - 8, 38), kGrey);
  EXPECT_EQ(CanvasAt(w - 8, 44), 0xFFFF);
  EXPECT_EQ(CanvasAt(w - 5, 41), 0xFFFF);
}

// Moving down from no highlight goes to 0, then skips the separator (1) and the disabled item (2)
// to reach 3, then 4, and wraps to 0. Moving up from 0 wraps to 4.
TEST_F(PopupMenuTest, HighlightSkipsSeparatorsAndDisabledItemsAndWraps) {
  Open(kLandscape);
  Build();
  menu_->Show(nullptr);
  const int w = menu_->PanelWidth();
  struct Step {
    int up;
    int highlight;
  } steps[] = {{0, 0}, {0, 3}, {0, 4}, {0, 0}, {1, 4}, {1, 3}, {1, 0}, {1, 4}};
  for (const Step& step : steps) {
    menu_->MoveHighlight(nullptr, step.up);
    EXPECT_EQ(menu_->Highlighted(), step.highlight);
  }
  // Item 4's band spans rows 86 to 98 and columns 11 to w - 12.
  const int top = 34 + 13 * 4;
  EXPECT_EQ(display_->At(11, top), kMenuBandColour);
  EXPECT_EQ(display_->At(w - 12, top + 12), kMenuBandColour);
  EXPECT_EQ(display_->At(w - 11, top), kMenuPanelColour);
  EXPECT_EQ(display_->At(12, top + 2), 0xFFFF) << "highlighted text is white";
  EXPECT_EQ(display_->At(11, 34 + 13 * 3), kMenuPanelColour) << "the old band is gone";
  EXPECT_EQ(display_->At(12, 34 + 13 * 3 + 2), 0x0000);
  EXPECT_EQ(display_->At(8, 77), 0x0000) << "the check mark stays";
}

TEST_F(PopupMenuTest, NodeWithoutSelectableItemsKeepsNoHighlight) {
  Open(kLandscape);
  MenuNode* root = menu_->AddNode(nullptr, 0);
  menu_->AddItem(root, 0, kMenuSeparator, "");
  menu_->AddItem(root, 5, kMenuCommand, "a");
  menu_->SetEnabled(nullptr, 5, 0);
  menu_->Show(nullptr);
  menu_->MoveHighlight(nullptr, 0);
  menu_->MoveHighlight(nullptr, 1);
  // With nothing selectable, moves in either direction leave the highlight at -1.
  EXPECT_EQ(menu_->Highlighted(), -1);
}

TEST_F(PopupMenuTest, ShowThenHideLeavesDisplayMemoryUntouched) {
  for (const MenuDisplay& layout : kLayouts) {
    // The trace key joins width and y pitch, for example 640 and -960 give 6399040.
    SCOPED_TRACE(layout.screenWidth * 10000 + layout.yPitch);
    Open(layout);
    Build();
    std::vector<std::uint8_t> thumbnail = Thumbnail(40, 30);
    menu_->SetItemIcon(nullptr, 101, thumbnail.data(), thumbnail.size());
    const std::vector<std::uint8_t> before = display_->Memory();
    menu_->Show(nullptr);
    EXPECT_NE(display_->Memory(), before);
    menu_->MoveHighlight(nullptr, 0);
    // Navigate returns 1 when the level changes: entering with 1 goes into the highlighted
    // submenu, and 0 goes back up.
    EXPECT_EQ(menu_->Navigate(nullptr, 1), 1);
    menu_->MoveHighlight(nullptr, 0);
    menu_->MoveHighlight(nullptr, 0);  // the slot with the icon
    EXPECT_EQ(menu_->Navigate(nullptr, 0), 1);
    menu_->MoveHighlight(nullptr, 1);
    menu_->Hide(nullptr);
    // After Hide, the whole block, borders included, must match the snapshot taken before Show.
    // This holds for every pitch sign and layout.
    EXPECT_TRUE(display_->Memory() == before);
  }
}

TEST_F(PopupMenuTest, LevelChangesRedrawTheWholeScreen) {
  Open(kLandscape);
  Build();
  const std::uint16_t under = display_->At(378, 40);
  menu_->Show(nullptr);
  menu_->MoveHighlight(nullptr, 0);
  ASSERT_EQ(menu_->Navigate(nullptr, 1), 1);
  EXPECT_EQ(menu_->Depth(), 1);
  EXPECT_EQ(menu_->Highlighted(), -1);
  EXPECT_GT(menu_->PanelWidth(), 380) << "the slot list is wider than the root";
  // x 378 lies outside the 264-pixel root panel but inside the wider "Load" panel.
  EXPECT_EQ(display_->At(378, 40), kMenuPanelColour);
  ASSERT_EQ(menu_->Navigate(nullptr, 0), 1);
  EXPECT_EQ(menu_->Depth(), 0);
  EXPECT_EQ(menu_->Highlighted(), 0) << "the level's highlight comes back";
  // Returning up a level redraws the whole screen, so the strip of the wider panel beyond the
  // root's reverts to what was underneath.
  EXPECT_EQ(display_->At(378, 40), under) << "nothing of the wider panel stays";
  EXPECT_EQ(display_->At(11, 34), kMenuBandColour);
  EXPECT_EQ(menu_->Navigate(nullptr, 0), 0) << "no level above the root";
  menu_->MoveHighlight(nullptr, 0);
  EXPECT_EQ(menu_->Navigate(nullptr, 1), 0) << "a command is not entered";
}

TEST_F(PopupMenuTest, IconIsDrawnTopRightWhileHighlightedAndRestored) {
  Open(kLandscape);
  MenuNode* root = menu_->AddNode(nullptr, 0);
  menu_->AddItem(root, 7, kMenuCommand, "Slot");
  std::vector<std::uint8_t> thumbnail = Thumbnail(40, 30);
  menu_->SetItemIcon(nullptr, 7, thumbnail.data(), thumbnail.size());
  menu_->Show(nullptr);
  const std::vector<std::uint8_t> shown = display_->Memory();
  menu_->MoveHighlight(nullptr, 0);
  // The 40x30 icon fills x 600 to 639 and y 0 to 29. Since the bitmap is bottom-up, stored row 29
  // comes out on the top screen row.
  EXPECT_EQ(display_->At(600, 0), 0x4000 + 29 * 16) << "the last stored row is at the top";
  EXPECT_EQ(display_->At(639, 29), 0x4000 + 39);
  EXPECT_EQ(display_->At(599, 0), 0xFFFF);
  EXPECT_EQ(display_->At(599, 30), 0xFFFF);
  EXPECT_EQ(display_->At(600, 30), 0x630C);
  EXPECT_EQ(display_->At(639, 31), 0x0000);
  // With only one item, a move down wraps back to it. HighlightItem(0, 0) then clears the band and
  // PresentCanvas copies the canvas out, which must give the exact bytes from before the first
  // highlight.
  menu_->MoveHighlight(nullptr, 0);  // the only item: off and on again
  menu_->HighlightItem(0, 0);
  menu_->PresentCanvas();
  EXPECT_TRUE(display_->Memory() == shown);
}

TEST_F(PopupMenuTest, HitTestTable) {
  Open(kLandscape);
  Build();
  menu_->Show(nullptr);
  const int w = menu_->PanelWidth();
  const int h = menu_->PanelHeight();
  struct Case {
    int x, y, hit;
  } cases[] = {
      {11, 34, 0},
      {w - 12, 46, 0},
      {20, 47, 1},
      {20, 86, 4},
      {10, 40, kMenuHitNoItem},
      {w - 11, 40, kMenuHitNoItem},
      {w + 1, 40, kMenuHitOutside},
      {20, 32, kMenuHitTitle},
      {20, 33, kMenuHitNoItem},
      {20, h + 1, kMenuHitOutside},
      {w + 1, 5, kMenuHitOutside},
      {5, 5, kMenuHitTitle},
  };
  for (const Case& c : cases) EXPECT_EQ(menu_->HitTest(nullptr, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(PopupMenuTest, BreadcrumbAndStatusLine) {
  Open(kLandscape);
  Build();
  SYSTEMTIME now{};
  now.wYear = 2026;
  now.wMonth = 3;
  now.wDay = 7;
  now.wHour = 9;
  now.wMinute = 5;
  HostClockSetLocalTime(now);
  HostSystemFigures figures;
  // Battery 255 is printed as is. 17 MB available of 68 MB shows 75%, the used share: (68 - 17) /
  // 68.
  figures.batteryPercent = 255;
  figures.availableMemory = 17ull << 20;
  figures.totalMemory = 68ull << 20;
  figures.storeFree = 3000ull << 20;
  HostSetSystemFigures(figures);
  menu_->Show(nullptr);
  struct Case {
    const char* version;
    int rate;
    std::string breadcrumb;
  } cases[] = {
      {"1.3.7 (x)", 22050, std::string("[") + kTop + "] [Tamberwick.ovl 1.3.7 ][22.05kHz]"},
      {"1.3.7", 44100, std::string("[") + kTop + "] [Tamberwick.ovl 1.3.7][44.10kHz]"},
      {"", 44100, std::string("[") + kTop + "]"},
      {"(only)", 44100, std::string("[") + kTop + "]"},
  };
  for (const Case& c : cases) {
    SetOggPluginVersion(c.version);
    SetOutputRate(c.rate);
    EXPECT_EQ(Breadcrumb(), c.breadcrumb) << c.version;
  }
  EXPECT_EQ(Status(), "[2026-03-07 09:05][255%][17MB(75%)][3000MB]");
  figures.storeFree = 5000ull << 20;
  HostSetSystemFigures(figures);
  // 5000 MB exceeds a 32-bit byte count, and 0xFFFFFFFF >> 20 is 4095.
  EXPECT_EQ(Status(), "[2026-03-07 09:05][255%][17MB(75%)][4095MB]") << "32-bit fields saturate";
  menu_->MoveHighlight(nullptr, 0);
  menu_->Navigate(nullptr, 1);
  // Entering a level appends "->[" and the entry's label.
  EXPECT_EQ(Breadcrumb(), std::string("[") + kTop + "]->[Load]");
}

TEST_F(PopupMenuTest, SmallScreenHasShortStatusAndNoVersion) {
  Open(kLayouts[3]);
  Build();
  SetOggPluginVersion("1.3.7");
  menu_->Show(nullptr);
  EXPECT_EQ(Breadcrumb(), std::string("[") + kTop + "]");
  // At 320 pixels wide, the status drops its memory figures and the breadcrumb drops the version
  // and rate.
  EXPECT_EQ(Status(), "[2000-01-01 00:00][100%]");
}

TEST_F(PopupMenuTest, LongTextsStayOnTheScreen) {
  for (const MenuDisplay& layout : kLayouts) {
    SCOPED_TRACE(layout.screenWidth * 10000 + layout.yPitch);
    Open(layout);
    MenuNode* root = menu_->AddNode(nullptr, 0);
    // Twenty 95-character items are wider than every layout, and 20 * 13 + 40 = 300 rows are
    // taller than the 240-row layout. The panel must be clipped to the screen.
    for (int i = 0; i < 20; ++i) menu_->AddItem(root, 1 + i, kMenuSubmenu, std::string(95, 'x').c_str());
    menu_->SetChecked(nullptr, 20, 1);
    SetOggPluginVersion(std::string(127, 'v').c_str());
    const std::vector<std::uint8_t> before = display_->Memory();
    menu_->Show(nullptr);
    EXPECT_LE(menu_->PanelWidth(), layout.screenWidth);
    EXPECT_LE(menu_->PanelHeight(), layout.screenHeight);
    // The breadcrumb plus its two margin cells must fit in width / 6 cells: at most 104 characters
    // on 640 pixels.
    EXPECT_LE(Breadcrumb().size() + 2, static_cast<std::size_t>(layout.screenWidth / 6)) << "the version is cut";
    // 25 moves over 20 items wrap around the list.
    for (int i = 0; i < 25; ++i) menu_->MoveHighlight(nullptr, 0);
    menu_->Hide(nullptr);
    EXPECT_TRUE(display_->Memory() == before) << "canaries and screen intact";
  }
}

TEST_F(PopupMenuTest, AVersionOfDoubleByteCharactersIsCutBetweenCharacters) {
  Open(kLandscape);
  Build();
  // With and without one leading byte, so that one of them has a character
  // across the cut.
  for (const std::string lead : {"", "x"}) {
    std::string version = lead;
    for (int i = 0; i < 60; ++i) version += "\x82\xA0";  // "あ" sixty times
    SetOggPluginVersion(version.c_str());
    menu_->Show(nullptr);
    const std::string breadcrumb = Breadcrumb();
    menu_->Hide(nullptr);
    EXPECT_LE(breadcrumb.size() + 2, 640u / 6);
    const std::size_t from = breadcrumb.find("ovl ") + 4;
    const std::size_t to = breadcrumb.find("][", from);
    ASSERT_NE(to, std::string::npos) << breadcrumb;
    const std::string kept = breadcrumb.substr(from, to - from);
    EXPECT_GT(kept.size(), 40u);
    EXPECT_EQ(kept, version.substr(0, kept.size()));
    // After the optional lead byte, the kept part must be whole two-byte characters, so its length
    // minus the lead is even.
    EXPECT_EQ((kept.size() - lead.size()) % 2, 0u) << "no half of a character";
  }
}

TEST(TurnRectToDisplayTest, LandscapeRectangleTurnsToDisplayRowsAndColumnsAlsoInPlace) {
  const RECT landscape{10, 20, 110, 60};
  RECT turned{};
  // The turn maps a landscape rectangle to portrait rows of a 640-wide screen: left becomes top
  // (20), top becomes 640 - right (530), right becomes bottom (60) and bottom becomes 640 - left
  // (630).
  CPopupMenu::TurnRectToDisplay(landscape, 640, &turned);
  EXPECT_EQ(turned.left, 20);
  EXPECT_EQ(turned.top, 530);
  EXPECT_EQ(turned.right, 60);
  EXPECT_EQ(turned.bottom, 630);
  // Written over its own input, as the presents call it.
  RECT inPlace = landscape;
  CPopupMenu::TurnRectToDisplay(inPlace, 640, &inPlace);
  EXPECT_EQ(inPlace.left, turned.left);
  EXPECT_EQ(inPlace.top, turned.top);
  EXPECT_EQ(inPlace.right, turned.right);
  EXPECT_EQ(inPlace.bottom, turned.bottom);
}

}  // namespace
