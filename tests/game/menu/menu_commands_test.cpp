// Every pop-up menu command against the command table kept as test data:
// each id's item text, the setter it reaches with its word and value, and
// its side effects; the tree and the table list the same ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "host/text/wide_text.h"
#include "tests/game/menu/menu_game_fixture.h"

namespace {

// One row of the command table: the id, the item's text in UTF-8, the setter's name, the config
// key, the value the word must end up with, and the expected effects in order. A key of "-" marks
// a command that sets no word.
struct CommandRow {
  std::uint32_t id;
  std::string text;
  std::string setter;
  std::string key;
  std::string value;
  std::vector<std::string> effects;
};

// Reads the table from NOVEL_TEST_DATA_DIR, skipping blank lines and lines that start with '#'.
// Fields are tab-separated in this order: id, text, setter, key, value, effects. If the file can't
// be opened the loop never runs and the table comes back empty; the tests that count ids then
// fail.
std::vector<CommandRow> CommandTable() {
  std::ifstream file(std::string(NOVEL_TEST_DATA_DIR) + "/menu/menu_commands.tsv");
  std::vector<CommandRow> rows;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    CommandRow row;
    std::string id, effects;
    std::getline(fields, id, '\t');
    std::getline(fields, row.text, '\t');
    std::getline(fields, row.setter, '\t');
    std::getline(fields, row.key, '\t');
    std::getline(fields, row.value, '\t');
    std::getline(fields, effects, '\t');
    // std::stoul throws on a blank or non-numeric id, so a malformed row ends the test rather than
    // becoming id 0.
    row.id = static_cast<std::uint32_t>(std::stoul(id));
    std::istringstream list(effects);
    // Effects are split on ';' and "-" entries are dropped, so "-" gives an empty list and
    // "Redraw;ClearLatches" gives two entries.
    for (std::string effect; std::getline(list, effect, ';');) {
      if (effect != "-") row.effects.push_back(effect);
    }
    rows.push_back(row);
  }
  return rows;
}

// The key must be one FindConfigRule knows, since its result is dereferenced as it stands. The
// rule's target is the word that SetOption and the options array use.
ConfigWord WordOf(const std::string& key) { return static_cast<ConfigWord>(FindConfigRule(key.c_str())->target); }

// Walks every node under the given one through each item's non-null child. A command id that is
// already in the set fails an expectation naming it, so duplicates anywhere in the tree are
// reported.
void CommandIds(const MenuNode* node, std::set<std::uint32_t>& ids) {
  for (std::uint32_t i = 0; i < node->count; ++i) {
    const MenuItem& item = node->items[i];
    if (item.kind == kMenuCommand) {
      EXPECT_TRUE(ids.insert(item.id).second) << item.id;
    }
    if (item.child != nullptr) CommandIds(item.child, ids);
  }
}

class MenuCommandTest : public MenuGameTest {
 protected:
  // Toggles off; every other setting outside its group, so no item is
  // checked and every command reaches its setter.
  void StartFromUnmarkedSettings() {
    // The table is read once and used both to visit the keys and to count each key's rows.
    const std::vector<CommandRow> table = CommandTable();
    for (const CommandRow& row : table) {
      if (row.key == "-") continue;
      const ConfigWord word = WordOf(row.key);
      // A key on exactly one row is a toggle and starts at 0. A key shared by several rows is a
      // group and starts at 77, which the comment above puts outside every group. For example, a
      // key listed only under 40068 starts at 0.
      const bool toggle =
          std::count_if(table.begin(), table.end(), [&](const CommandRow& r) { return r.key == row.key; }) == 1;
      // The font key is written straight into the options. Every other key goes through the menu's
      // setter, so its group's marks are updated as well.
      if (row.key == "MESSAGE_FONT_NAME") {
        app->options[word] = 77;
      } else {
        menu->SetOption(app->options, word, toggle ? 0 : 77);
      }
    }
    // The latches are set before anything is taken, so StateEffects can tell that a command
    // cleared them. The dirty list, the log and the message queue are emptied so that only the
    // command's own effects remain.
    SetLatches();
    app->dirtyList->Clear();
    HostCallLogTake();
    Posted();
  }
  // Sets every word from INPUT_LATCH_FIRST to INPUT_LATCH_LAST inclusive to 1.
  void SetLatches() {
    for (int latch = INPUT_LATCH_FIRST; latch <= INPUT_LATCH_LAST; ++latch)
      app->input[static_cast<InputWord>(latch)] = 1;
  }
  // The effects the engine's state shows, after those the log shows; then
  // the dirty list emptied and the latches set again.
  std::vector<std::string> StateEffects() {
    std::vector<std::string> effects;
    RECT rect;
    // Redraw is counted only when the dirty list holds exactly one rectangle and that rectangle
    // covers the whole back buffer from (0, 0). A partial rectangle, or two rectangles, give no
    // Redraw.
    if (app->dirtyList->Count() == 1 && app->dirtyList->GetAt(0, &rect) == 1 && rect.left == 0 && rect.top == 0 &&
        rect.right == static_cast<LONG>(app->backBuffer->GetWidth()) &&
        rect.bottom == static_cast<LONG>(app->backBuffer->GetHeight())) {
      effects.push_back("Redraw");
    }
    // Only the first and last latch words are read; both must be 0.
    if (app->input[INPUT_LATCH_FIRST] == 0 && app->input[INPUT_LATCH_LAST] == 0) effects.push_back("ClearLatches");
    // WM_CLOSE is named; any other posted message appears as its number. The order here (Redraw,
    // ClearLatches, the posted messages, Deactivate) is the order the table's effects must follow.
    for (UINT message : Posted()) effects.push_back(message == WM_CLOSE ? "WM_CLOSE" : std::to_string(message));
    if (!app->windowActive) effects.push_back("Deactivate");
    // Resetting here means a second call reports only what happened since this one.
    app->dirtyList->Clear();
    SetLatches();
    return effects;
  }
};

TEST_F(MenuCommandTest, TreeAndTableListTheSameCommandsWithTheSameTexts) {
  std::set<std::uint32_t> inTree;
  CommandIds(menu->Root(), inTree);
  std::set<std::uint32_t> inTable;
  for (const CommandRow& row : CommandTable()) {
    EXPECT_TRUE(inTable.insert(row.id).second) << row.id;
    std::string sjis;
    // Items hold Shift-JIS text, so the table's UTF-8 text is converted before the comparison. A
    // failed conversion stops the test.
    ASSERT_TRUE(ShiftJisFromUtf8(row.text.c_str(), &sjis)) << row.id;
    EXPECT_EQ(std::string(Item(row.id).text), sjis) << row.id;
  }
  // Both sets must be equal and must hold 162 ids, so a command dropped from both the tree and the
  // table is still caught.
  EXPECT_EQ(inTree, inTable);
  EXPECT_EQ(inTable.size(), 162u);
}

TEST_F(MenuCommandTest, EveryCommandReachesItsSetterAndSideEffects) {
  for (const CommandRow& row : CommandTable()) {
    SCOPED_TRACE(row.id);
    // SetUp and TearDown are called for each row, so each command starts from a newly built app
    // and menu.
    SetUp();
    StartFromUnmarkedSettings();
    const ConfigOptions before = app->options;
    Dispatch(row.id);
    std::vector<std::string> effects = Taken();
    if (row.key != "-") {
      // rfind(prefix, 0) == 0 is a prefix test. The first "Set " line is taken as the setter call
      // and removed, so the lines left can be compared with the table's effects.
      const auto setter = std::find_if(effects.begin(), effects.end(),
                                       [](const std::string& line) { return line.rfind("Set ", 0) == 0; });
      ASSERT_NE(setter, effects.end());
      const std::string call = *setter;
      effects.erase(setter);
      const ConfigWord word = WordOf(row.key);
      // This is a prefix check because the font setter's line goes on past the value. For example,
      // "Set MESSAGE_FONT_NAME 1 of 3" matches a value of "1".
      EXPECT_EQ(call.rfind("Set " + row.key + " " + row.value, 0), 0u) << call;
      EXPECT_EQ(std::to_string(app->options[word]), row.value);
      // The copy has the command's word put back to its old value, so any remaining difference
      // shows that some other word changed.
      ConfigOptions others = app->options;
      others[word] = before[word];
      EXPECT_EQ(others.words, before.words) << "only its own word changes";
      EXPECT_TRUE(Checked(row.id)) << "the chosen item carries the mark";
      if (row.setter == "SetMessageFont") {
        EXPECT_FALSE(Enabled(row.id)) << "the chosen font cannot be chosen again";
      }
    } else {
      // A command with no key must leave every word as it was.
      EXPECT_EQ(app->options.words, before.words);
    }
    const std::vector<std::string> state = StateEffects();
    // The effects from the log come first and the state effects after them, matching the order the
    // table uses.
    effects.insert(effects.end(), state.begin(), state.end());
    EXPECT_EQ(effects, row.effects);
    TearDown();
  }
}

TEST_F(MenuCommandTest, IdsNoItemCarriesDoNothing) {
  StartFromUnmarkedSettings();
  const ConfigOptions before = app->options;
  // Between two groups, below and above the range, a font not listed, and
  // a 16-bit id whose high word the window procedure drops.
  for (std::uint32_t id : {40050u, 40006u, 40333u, 40181u, 40192u, 0u, 0x10000u + 40050u}) {
    SCOPED_TRACE(id);
    // The latches are still set from the setup, so a missing ClearLatches means they were left
    // alone.
    Dispatch(id);
    EXPECT_EQ(Taken(), std::vector<std::string>{});
    EXPECT_EQ(StateEffects(), std::vector<std::string>{});
    EXPECT_EQ(app->options.words, before.words);
  }
}

TEST_F(MenuCommandTest, ChoosingTheCurrentLevelStillRedrawsAndClearsTheLatches) {
  using Lines = std::vector<std::string>;
  StartFromUnmarkedSettings();
  // These three setter calls set the levels that ids 40053, 40121 and 40162 stand for, as the
  // Checked checks at the end confirm. Taking the log next drops the three lines they write.
  menu->SetOption(app->options, TRANS_MODE, 2);
  menu->SetOption(app->options, KET_CUR_MODE, 1);
  menu->SetOption(app->options, DISP_FREE_MODE, 2);
  HostCallLogTake();
  Dispatch(40053);
  EXPECT_EQ(Taken(), Lines{}) << "no setter for the level already set";
  EXPECT_EQ(StateEffects(), Lines{"Redraw"});
  Dispatch(40121);
  EXPECT_EQ(Taken(), Lines{});
  EXPECT_EQ(StateEffects(), Lines{"ClearLatches"});
  Dispatch(40162);
  EXPECT_EQ(Taken(), Lines{});
  EXPECT_TRUE(Checked(40053));
  EXPECT_TRUE(Checked(40121));
  EXPECT_TRUE(Checked(40162));
}

TEST_F(MenuCommandTest, ExitStopsAPlayingMovieFirst) {
  // With a movie attached, exit must log StopMovie before StopAllSounds, then post WM_CLOSE.
  app->backBuffer->AttachMovie(std::make_unique<CMoviePlayer>());
  Dispatch(40007);
  EXPECT_EQ(Taken(), (std::vector<std::string>{"StopMovie", "StopAllSounds"}));
  EXPECT_EQ(Posted(), std::vector<UINT>{WM_CLOSE});
}

TEST_F(MenuCommandTest, TogglesFlipBackAndForth) {
  StartFromUnmarkedSettings();
  Dispatch(40196);
  Dispatch(40196);
  EXPECT_EQ(app->options[VGA_QUALITY], 0u);
  EXPECT_FALSE(Checked(40196));
  // Starting PCM at 2 shows that the toggle treats any nonzero word as on and sets it to 0, not to
  // 1.
  app->options[PCM] = 2;  // "on" as a fresh file has it
  Dispatch(40068);
  EXPECT_EQ(app->options[PCM], 0u);
  EXPECT_FALSE(Checked(40068));
}

}  // namespace
