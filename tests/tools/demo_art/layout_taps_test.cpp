// The demo's layout against the screens' tap rectangles: every word a player
// can tap lies inside the button the screen runs for it, and every highlight
// shows the word of the button it lights.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/screens/extras/extras_frame.h"
#include "game/screens/game_menu/game_menu_screen.h"
#include "game/screens/save_load/save_load_screen.h"
#include "game/screens/system/system_screen.h"
#include "game/screens/title/title_screen.h"

namespace {

// The layout is read from the source tree's demo folder, found two levels above the test data
// folder.
const std::string kLayout = std::string(NOVEL_TEST_DATA_DIR) + "/../../demo/layout/sheets.json";

// One rectangle of a sheet: x and y are its top-left corner in the sheet's own pixels, w and h its
// size, label the word it carries ("" for none) and shows the kind of piece, such as "button",
// "tab" or "highlight".
struct Piece {
  std::int32_t x, y, w, h;
  std::string label, shows;
};

// The pieces of each sheet by its first name, a repeated piece as its copies
// with "{n}" counted, a label's line breaks left out (a long word may take
// two lines); the layout writes one piece a line, which is all this reading
// needs.
std::map<std::string, std::vector<Piece>> ReadSheets() {
  std::ifstream in(kLayout);
  // EXPECT rather than ASSERT: a missing file is reported, the loop then reads nothing and an
  // empty map comes back, so each test's count check on its sheet fails next.
  EXPECT_TRUE(in) << kLayout;
  std::map<std::string, std::vector<Piece>> sheets;
  // Only the first string of a "names" array is taken; it becomes the sheet that every following
  // piece line is filed under until the next "names" line, and pieces before any such line go
  // under "".
  const std::regex names(R"re("names": \["([^"]+)")re");
  // A piece line matches only with its keys in this order and with this spacing, and only with
  // non-negative integers in its rect; other lines are skipped. The label may be empty and keeps
  // its JSON escapes as written.
  const std::regex piece(
      R"re(\{"rect": \[(\d+), (\d+), (\d+), (\d+)\], "label": "((?:[^"\\]|\\.)*)", "shows": "([^"]+)")re");
  // This matches the two characters backslash and n in the raw JSON text, not a real newline, so
  // "クイック\nロード" is read as "クイックロード"; other escapes stay.
  const std::regex lineBreak(R"re(\\n)re");
  // A repeat gives count copies, each shifted by step from the one before, and first is the number
  // the first copy's "{n}" becomes.
  const std::regex repeat(R"re("repeat": \{"count": (\d+), "step": \[(\d+), (\d+)\], "first": (\d+)\})re");
  std::string line, sheet;
  std::smatch m, r;
  while (std::getline(in, line)) {
    // The names check runs before the piece check, so a piece on the same line as a new "names" is
    // filed under that new sheet.
    if (std::regex_search(line, m, names)) sheet = m[1];
    if (!std::regex_search(line, m, piece)) continue;
    const std::string label = std::regex_replace(m[5].str(), lineBreak, "");
    const Piece first{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), label, m[6]};
    if (!std::regex_search(line, r, repeat)) {
      sheets[sheet].push_back(first);
      continue;
    }
    // For example count 3, step [40, 0] and first 1 on a piece at x 100 give copies at x 100, 140
    // and 180, labelled "1", "2" and "3" if the label is "{n}"; a count of 0 adds nothing.
    for (int i = 0; i < std::stoi(r[1]); ++i) {
      Piece copy = first;
      copy.x += std::stoi(r[2]) * i;
      copy.y += std::stoi(r[3]) * i;
      // Only a label that is exactly "{n}" is numbered; any other label is copied unchanged.
      if (copy.label == "{n}") copy.label = std::to_string(std::stoi(r[4]) + i);
      sheets[sheet].push_back(copy);
    }
  }
  return sheets;
}

// True when the piece, shifted by (dx, dy), lies wholly within the rectangle, shared edges
// included: a piece at x 10 and 20 wide with dx 5 spans 15 to 35 and fits a rectangle at x 15 and
// 20 wide.
bool Inside(const Piece& p, std::int32_t dx, std::int32_t dy, std::int32_t x, std::int32_t y, std::int32_t w,
            std::int32_t h) {
  return p.x + dx >= x && p.y + dy >= y && p.x + dx + p.w <= x + w && p.y + dy + p.h <= y + h;
}

// The words of the in-game menu's buttons 0 to 7 ("" where a button does
// nothing).
const char* const kMenuWords[kMenuButtons] = {"セーブ", "ロード", "ログ", "システム", "", "閉じる", "", ""};

TEST(LayoutTaps, EveryGameMenuWordLiesInItsButtonAndEveryHighlightShowsIt) {
  const auto sheets = ReadSheets();
  ASSERT_EQ(sheets.count("WIN_PARTS"), 1u);
  // Panel pieces are drawn where the panel's source corner lands.
  const std::int32_t dx = kMenuPanelX - kMenuPanelSourceX, dy = kMenuPanelY;
  // How many word pieces land in each button, checked after the loop against the words expected.
  std::vector<int> found(kMenuButtons, 0);
  for (const Piece& p : sheets.at("WIN_PARTS")) {
    // Only pieces at or right of the panel's source x and above its height are panel pieces;
    // others skip the word check but may still be highlights.
    const bool inPanel = p.x >= kMenuPanelSourceX && p.y < kMenuPanelHeight;
    if (inPanel && !p.label.empty()) {
      int button = -1;
      for (int b = 0; b < kMenuButtons; ++b) {
        // Button b spans kMenuButtonHeight rows starting b heights below kMenuButtonTop, so button
        // 2 starts two heights down.
        if (Inside(p, dx, dy, kMenuButtonX, kMenuButtonTop + kMenuButtonHeight * b, kMenuButtonWidth,
                   kMenuButtonHeight)) {
          button = b;
        }
      }
      // A word outside every button ends the test at once, because there is no button to index
      // kMenuWords with.
      ASSERT_NE(button, -1) << "\"" << p.label << "\" at (" << p.x << ", " << p.y << ") lies in no button";
      // A word lying in a button whose entry is "" fails here, since a label is never empty on
      // this path.
      EXPECT_EQ(p.label, kMenuWords[button]) << "button " << button;
      ++found[button];
    }
    // A highlight is known by its source column and its exact button size, wherever it lies, and
    // its label must be the word of the button whose row it fills.
    if (p.x == kMenuHighlightSourceX && p.w == kMenuButtonWidth && p.h == kMenuButtonHeight) {
      // The row comes from y alone and y must be an exact multiple: with a height of 40, y 120 is
      // button 3, while y 130 also gives 3 and fails because 120 is not 130.
      const int b = p.y / kMenuButtonHeight;
      ASSERT_EQ(p.y, kMenuButtonHeight * b);
      // This bound keeps b a valid index into kMenuWords; y is never negative, as the reader takes
      // only unsigned digits.
      ASSERT_LT(b, kMenuButtons);
      EXPECT_EQ(p.label, kMenuWords[b]) << "the highlight of button " << b;
    }
  }
  // Each worded button needs exactly one word piece and each empty one none, so a duplicated or
  // missing word fails.
  for (int b = 0; b < kMenuButtons; ++b) {
    EXPECT_EQ(found[b], *kMenuWords[b] != '\0' ? 1 : 0) << "the word of button " << b;
  }
}

// A rectangle in screen pixels that a screen answers taps in.
struct Tap {
  std::int32_t x, y, w, h;
  std::string word;  // what the art shows there; "" for nothing
};

// The layout sheet a screen shows, with the taps checked against it.
struct ScreenTaps {
  std::string sheet;
  std::vector<Tap> taps;
};

// Full-screen pictures are drawn at the screen's origin, so their pieces need no shift.
bool Inside(const Piece& p, const Tap& t) { return Inside(p, 0, 0, t.x, t.y, t.w, t.h); }

// Taps in a row, each width apart, one a word.
std::vector<Tap> Row(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                     const std::vector<std::string>& words) {
  // With x 100, w 50 and three words the taps start at x 100, 150 and 200, all on the same y.
  std::vector<Tap> taps;
  for (std::size_t i = 0; i < words.size(); ++i)
    taps.push_back({x + w * static_cast<std::int32_t>(i), y, w, h, words[i]});
  return taps;
}

// Taps labelled "1" to "count", as for page tabs; a count of 0 gives none.
std::vector<Tap> Numbered(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, int count) {
  std::vector<std::string> words;
  for (int n = 1; n <= count; ++n) words.push_back(std::to_string(n));
  return Row(x, y, w, h, words);
}

// Concatenation keeping order, which matters because the tests find a piece's tap by index and
// take the first one containing it.
std::vector<Tap> operator+(std::vector<Tap> a, const std::vector<Tap>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The title's rows by variant: what each row says, "" where none shows.
const std::vector<std::string> kTitleRowsA = {"はじめから", "つづきから", "クイックロード", "システム", "", "おわる"};
// Variant B fills the fifth row that A leaves empty, and C adds a seventh row.
const std::vector<std::string> kTitleRowsB = {"はじめから", "つづきから",   "クイックロード",
                                              "システム",   "CGギャラリー", "おわる"};
const std::vector<std::string> kTitleRowsC = {"はじめから",   "つづきから", "クイックロード", "システム",
                                              "CGギャラリー", "おわる",     "おまけ"};

// Row r's tap starts r row heights below kTitleRowHitTop; every row has the same x and width.
std::vector<Tap> TitleRows(const std::vector<std::string>& words) {
  std::vector<Tap> taps;
  for (std::size_t r = 0; r < words.size(); ++r) {
    taps.push_back({kTitleRowX, kTitleRowHitTop + kTitleRowHeight * static_cast<std::int32_t>(r), kTitleRowWidth,
                    kTitleRowHeight, words[r]});
  }
  return taps;
}

// The page tabs numbered from 1, then the button switching to the other mode at modeX, then the
// back button; the save and load screens differ only in that middle button.
std::vector<Tap> SaveLoadButtons(std::int32_t modeX, const std::string& modeWord) {
  return Numbered(kSaveTabLeft, kSaveTabY, kSaveTabWidth, kSaveTabHeight, kSavePages) +
         std::vector<Tap>{{modeX, kSaveButtonY, kSaveButtonWidth, kSaveButtonHeight, modeWord},
                          {kSaveBackX, kSaveButtonY, kSaveButtonWidth, kSaveButtonHeight, "戻る"}};
}

// Three buttons side by side, then two toggles, each with "する" directly above "しない".
std::vector<Tap> SystemControls() {
  return Row(kSystemButtonX, kSystemButtonY, kSystemButtonWidth, kSystemButtonHeight, {"戻る", "タイトル", "終了"}) +
         std::vector<Tap>{
             {kSystemReadSkipX, kSystemReadSkipY, kSystemToggleWidth, kSystemToggleHeight, "する"},
             {kSystemReadSkipX, kSystemReadSkipY + kSystemToggleHeight, kSystemToggleWidth, kSystemToggleHeight,
              "しない"},
             {kSystemSceneSkipX, kSystemSceneSkipY, kSystemToggleWidth, kSystemToggleHeight, "する"},
             {kSystemSceneSkipX, kSystemSceneSkipY + kSystemToggleHeight, kSystemToggleWidth, kSystemToggleHeight,
              "しない"},
         };
}

std::vector<Tap> ExtrasButtons(const std::vector<std::string>& words) {
  return Row(kExtrasButtonX, kExtrasButtonY, kExtrasButtonWidth, kExtrasButtonHeight, words);
}

const std::vector<std::string> kCategoryWords = {"エンド", "ラフ", "その他", "戻る"};
const std::vector<std::string> kScreenWords = {"CG", "音楽", "回想", "戻る"};

// Six tabs numbered "1" to "6".
std::vector<Tap> ExtrasTabs() { return Numbered(kExtrasTabX, kExtrasTabY, kExtrasTabWidth, kExtrasTabHeight, 6); }

// The full-screen pictures whose words a player taps, with the screen's tap
// rectangles; a highlight is checked by where the screen cuts it from.
std::vector<ScreenTaps> TappedScreens() {
  // The picture and recollection screens add page tabs to their four buttons; the music screen has
  // buttons only.
  return {
      {"start_base_A", TitleRows(kTitleRowsA)},
      {"start_base_B", TitleRows(kTitleRowsB)},
      {"start_base_C", TitleRows(kTitleRowsC)},
      {"data_base_save", SaveLoadButtons(kSaveToLoadX, "ロードへ")},
      {"data_base_load", SaveLoadButtons(kSaveToSaveX, "セーブへ")},
      {"sys_base", SystemControls()},
      {"base_ex_ED", ExtrasButtons(kCategoryWords)},
      {"base_ex_LA", ExtrasButtons(kCategoryWords)},
      {"base_ex_Etc", ExtrasButtons(kCategoryWords)},
      {"base_pic", ExtrasButtons(kScreenWords) + ExtrasTabs()},
      {"base_music", ExtrasButtons(kScreenWords)},
      {"base_mem", ExtrasButtons(kScreenWords) + ExtrasTabs()},
  };
}

// Only labelled pieces of these three kinds are words a player taps; highlights are checked by the
// test of highlight sources instead.
bool IsTappedWord(const Piece& p) {
  return !p.label.empty() && (p.shows == "button" || p.shows == "current" || p.shows == "tab");
}

TEST(LayoutTaps, EveryScreenWordLiesInTheTapRectangleOfThatWord) {
  const auto sheets = ReadSheets();
  for (const ScreenTaps& screen : TappedScreens()) {
    SCOPED_TRACE(screen.sheet);
    // Each listed sheet must appear once in the layout, or its screen cannot be checked.
    ASSERT_EQ(sheets.count(screen.sheet), 1u);
    std::vector<int> found(screen.taps.size(), 0);
    for (const Piece& p : sheets.at(screen.sheet)) {
      if (!IsTappedWord(p)) continue;
      // The first tap wholly containing the piece wins; taps on one screen are not meant to
      // overlap.
      std::size_t t = 0;
      while (t < screen.taps.size() && !Inside(p, screen.taps[t])) ++t;
      ASSERT_LT(t, screen.taps.size()) << "\"" << p.label << "\" at (" << p.x << ", " << p.y << ") lies in no button";
      EXPECT_EQ(p.label, screen.taps[t].word)
          << "the button at (" << screen.taps[t].x << ", " << screen.taps[t].y << ")";
      ++found[t];
    }
    for (std::size_t t = 0; t < screen.taps.size(); ++t) {
      // As for the in-game menu, each worded tap needs exactly one word piece and each empty tap
      // none.
      EXPECT_EQ(found[t], screen.taps[t].word.empty() ? 0 : 1)
          << "the word \"" << screen.taps[t].word << "\" at (" << screen.taps[t].x << ", " << screen.taps[t].y << ")";
    }
  }
}

// Where the screens cut their button highlights from, with the word each
// lights.
std::vector<ScreenTaps> HighlightSources() {
  // The title's highlights are cut from x 0, one row per entry of variant C, the longest list,
  // starting at kTitleHighlightSourceTop.
  std::vector<Tap> title;
  for (std::size_t r = 0; r < kTitleRowsC.size(); ++r) {
    title.push_back({0, kTitleHighlightSourceTop + kTitleRowHeight * static_cast<std::int32_t>(r), kTitleRowWidth,
                     kTitleRowHeight, kTitleRowsC[r]});
  }
  // In OMAKE_PARTS the category row lists three words, so "戻る" is checked only as the fourth
  // highlight of the screen row.
  return {
      {"TITLE_PARTS", title},
      {"sys_parts",
       Row(0, kSystemButtonSourceY, kSystemButtonWidth, kSystemButtonHeight, {"戻る", "タイトル", "終了"})},
      {"OMAKE_PARTS",
       Row(0, kScreenButtonSourceY, kExtrasButtonWidth, kExtrasButtonHeight, kScreenWords) +
           Row(0, kCategoryButtonSourceY, kExtrasButtonWidth, kExtrasButtonHeight, {"エンド", "ラフ", "その他"})},
  };
}

TEST(LayoutTaps, EveryScreenHighlightShowsTheWordOfItsButton) {
  const auto sheets = ReadSheets();
  for (const ScreenTaps& screen : HighlightSources()) {
    SCOPED_TRACE(screen.sheet);
    ASSERT_EQ(sheets.count(screen.sheet), 1u);
    for (const Tap& t : screen.taps) {
      const auto& pieces = sheets.at(screen.sheet);
      // The highlight must match the source rectangle exactly, and only the first such piece is
      // compared; a second one with the same rectangle is not looked at.
      const auto at = std::find_if(pieces.begin(), pieces.end(), [&](const Piece& p) {
        return p.shows == "highlight" && p.x == t.x && p.y == t.y && p.w == t.w && p.h == t.h;
      });
      ASSERT_NE(at, pieces.end()) << "no highlight at (" << t.x << ", " << t.y << ")";
      EXPECT_EQ(at->label, t.word) << "the highlight at (" << t.x << ", " << t.y << ")";
    }
  }
}

}  // namespace
