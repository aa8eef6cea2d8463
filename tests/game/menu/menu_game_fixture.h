// A game with the real system menu over an engine object without a window:
// the game's own steps that a command reaches (loads, saves, the title, the
// previous choice, volumes, stopping sound) and the menu's setters write a
// line each into the host's call log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/shell/config_rules.h"
#include "game/game.h"
#include "game/menu/system_menu.h"
#include "tests/engine/shell/fake_ports.h"
#include "tests/support/shell_fixture.h"

// Three font names. An index past the end gives an empty name instead of reading beyond the
// vector.
struct ListedFonts : FontListPort {
  std::vector<std::string> names{"Alpha", "Beta", "Gamma"};
  std::uint32_t Count() const override { return static_cast<std::uint32_t>(names.size()); }
  const char* Name(std::uint32_t index) const override { return index < names.size() ? names[index].c_str() : ""; }
};

// Each setter call is logged before it is forwarded, so the line shows the value that was asked
// for even where the base class stores another. The line is "Set <key> <value>", with the key
// taken from the word's rule.
struct SetterRecordingMenu : CSystemMenu {
  void SetOption(ConfigOptions& options, ConfigWord word, std::uint32_t value) override {
    HostCallLogRecord("Set " + std::string(FindConfigRuleForWord(word)->key) + " " + std::to_string(value));
    CSystemMenu::SetOption(options, word, value);
  }
  // The line is "Set MESSAGE_FONT_NAME <index> of <count>". The menu-command test matches it on
  // the prefix up to the index.
  void SetMessageFont(ConfigOptions& options, std::uint32_t count, std::uint32_t index) override {
    HostCallLogRecord("Set MESSAGE_FONT_NAME " + std::to_string(index) + " of " + std::to_string(count));
    CSystemMenu::SetMessageFont(options, count, index);
  }
};

struct CommandMixer : RecordingMixer {
  // Only logs the flag; the base mixer is not called.
  void SetOggFirst(std::uint32_t flag) override { HostCallLogRecord("SetOggFirst " + std::to_string(flag)); }
};

struct FaceServices : RecordingServices {
  void SetMessageFontFace(const char* face) override { HostCallLogRecord(std::string("Face ") + face); }
};

// The game's steps that a command reaches only write a log line. They never call CGame's own
// versions, so no save file is read or written and the title isn't shown.
class CommandGame : public CGame {
 public:
  using CGame::CGame;
  int LoadGame(int slot) override { return Log("LoadGame " + std::to_string(slot)); }
  int SaveGame(int slot) override { return Log("SaveGame " + std::to_string(slot)); }
  void ReturnToTitle() override { Log("ReturnToTitle"); }
  void ReturnToPreviousChoice() override { Log("ReturnToPreviousChoice"); }
  void ApplyVolumes(std::uint32_t category, std::uint32_t volume) override {
    Log("ApplyVolumes " + std::to_string(category) + " " + std::to_string(volume));
  }

 protected:
  void StopMovie() override { Log("StopMovie"); }
  void StopAllSounds() override { Log("StopAllSounds"); }

 private:
  // Returns 1 so LoadGame and SaveGame can pass it on as their result.
  static int Log(const std::string& line) {
    HostCallLogRecord(line);
    return 1;
  }
};

class MenuGameTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    app = std::make_unique<CGameApp>();
    // The raw pointer is taken before ownership moves into the app, and it stays valid for as long
    // as the app lives.
    auto recordingMenu = std::make_unique<SetterRecordingMenu>();
    menu = recordingMenu.get();
    app->systemMenu = std::move(recordingMenu);
    app->mixer = std::make_unique<CommandMixer>();
    app->fontList = std::make_unique<ListedFonts>();
    app->services = &services;
    // The dirty list is sized to the back buffer, so a full redraw gives exactly the whole-buffer
    // rectangle that StateEffects looks for.
    app->dirtyList->SetSize(static_cast<std::int32_t>(app->backBuffer->GetWidth()),
                            static_cast<std::int32_t>(app->backBuffer->GetHeight()));
    // The game is built on the app after the menu, mixer, fonts and services are in place. The
    // tree is built last, from the same font list the app holds.
    auto commandGame = std::make_unique<CommandGame>(*app);
    game = commandGame.get();
    app->game = std::move(commandGame);
    menu->BuildTree(*app->fontList);
    // Setup's own log lines are dropped so each test sees only its own.
    HostCallLogTake();
  }
  void TearDown() override {
    // The app is destroyed before the shell fixture is torn down.
    app.reset();
    ShellTest::TearDown();
  }

  // The command as the window procedure hands it on.
  void Dispatch(std::uint32_t id) { app->HandleMessage(app->GetWindow(), WM_COMMAND, id, 0); }
  // What the game and the menu were asked to do since the last call.
  static std::vector<std::string> Taken() {
    // Keeps only the log lines that start with one of these prefixes and drops the host's other
    // calls. "ReturnTo" covers both the title and the previous choice.
    return Only(HostCallLogTake(), {"Set ", "LoadGame", "SaveGame", "ReturnTo", "ApplyVolumes", "StopMovie",
                                    "StopAllSounds", "SetOggFirst", "Face "});
  }
  // The messages posted since the last call.
  static std::vector<UINT> Posted() {
    // Drains the whole queue, so a second call returns only messages posted after the first.
    std::vector<UINT> messages;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) messages.push_back(message.message);
    return messages;
  }
  MenuItem& Item(std::uint32_t id) {
    // A missing id fails an expectation. The caller then gets a shared static default item instead
    // of a null reference, so its flags can still be read.
    MenuItem* item = menu->Item(nullptr, id);
    EXPECT_NE(item, nullptr) << id;
    static MenuItem none;
    return item != nullptr ? *item : none;
  }
  bool Checked(std::uint32_t id) { return (Item(id).flags & kMenuChecked) != 0; }
  bool Enabled(std::uint32_t id) { return (Item(id).flags & kMenuEnabled) != 0; }

  // The app only points at the services object. Members are destroyed in reverse order, so app
  // goes before services.
  FaceServices services;
  std::unique_ptr<CGameApp> app;
  SetterRecordingMenu* menu = nullptr;
  CommandGame* game = nullptr;
};
