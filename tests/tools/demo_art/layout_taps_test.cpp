// The demo's layout against the screens' tap rectangles: every word a player
// can tap lies inside the button the screen runs for it, and every highlight
// shows the word of the button it lights.
#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/screens/game_menu/game_menu_screen.h"

namespace {

const std::string kLayout = std::string(NOVEL_TEST_DATA_DIR) + "/../../demo/layout/sheets.json";

struct Piece {
  std::int32_t x, y, w, h;
  std::string label, shows;
};

// The pieces of each sheet by its first name; the layout writes one piece a
// line, which is all this reading needs.
std::map<std::string, std::vector<Piece>> ReadSheets() {
  std::ifstream in(kLayout);
  EXPECT_TRUE(in) << kLayout;
  std::map<std::string, std::vector<Piece>> sheets;
  const std::regex names(R"re("names": \["([^"]+)")re");
  const std::regex piece(
      R"re(\{"rect": \[(\d+), (\d+), (\d+), (\d+)\], "label": "((?:[^"\\]|\\.)*)", "shows": "([^"]+)")re");
  std::string line, sheet;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, names)) sheet = m[1];
    if (std::regex_search(line, m, piece)) {
      sheets[sheet].push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), m[5], m[6]});
    }
  }
  return sheets;
}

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
  std::vector<int> found(kMenuButtons, 0);
  for (const Piece& p : sheets.at("WIN_PARTS")) {
    const bool inPanel = p.x >= kMenuPanelSourceX && p.y < kMenuPanelHeight;
    if (inPanel && !p.label.empty()) {
      int button = -1;
      for (int b = 0; b < kMenuButtons; ++b) {
        if (Inside(p, dx, dy, kMenuButtonX, kMenuButtonTop + kMenuButtonHeight * b, kMenuButtonWidth,
                   kMenuButtonHeight)) {
          button = b;
        }
      }
      ASSERT_NE(button, -1) << "\"" << p.label << "\" at (" << p.x << ", " << p.y << ") lies in no button";
      EXPECT_EQ(p.label, kMenuWords[button]) << "button " << button;
      ++found[button];
    }
    if (p.x == kMenuHighlightSourceX && p.w == kMenuButtonWidth && p.h == kMenuButtonHeight) {
      const int b = p.y / kMenuButtonHeight;
      ASSERT_EQ(p.y, kMenuButtonHeight * b);
      ASSERT_LT(b, kMenuButtons);
      EXPECT_EQ(p.label, kMenuWords[b]) << "the highlight of button " << b;
    }
  }
  for (int b = 0; b < kMenuButtons; ++b) {
    EXPECT_EQ(found[b], *kMenuWords[b] != '\0' ? 1 : 0) << "the word of button " << b;
  }
}

}  // namespace
