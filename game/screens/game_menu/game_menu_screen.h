// The in-game menu: a column of eight buttons drawn over the frozen game
// picture (save, load, backlog, system, close), and the message window's
// button bar that opens it among its six buttons.
#pragma once

#include <cstdint>

class ScreenPort;

// Highlight values besides the buttons 0..7.
inline constexpr std::int32_t kMenuTapOutside = 8;
inline constexpr std::int32_t kMenuNoButton = 100;

// The panel and its buttons' tap rectangles in design points (the demo's
// layout check lays the art's words against these).
inline constexpr std::int32_t kMenuPanelX = 660, kMenuPanelY = 10, kMenuPanelWidth = 136, kMenuPanelHeight = 423;
inline constexpr std::int32_t kMenuPanelSourceX = 769;
// Button b's highlight is cut from (575, 47 x b) and shown at y 32 + 47 x b.
inline constexpr std::int32_t kMenuHighlightSourceX = 575, kMenuHighlightTop = 32;
inline constexpr std::int32_t kMenuButtonX = 678, kMenuButtonTop = 34, kMenuButtonWidth = 96, kMenuButtonHeight = 47;
inline constexpr std::int32_t kMenuButtons = 8;

struct GameMenuRecord {
  std::int32_t argument = 0;  // kept from the caller, not read
  std::int32_t highlight = kMenuNoButton;
  std::uint32_t returnState = 0;
  std::uint32_t returnSubState = 0;
  std::uint32_t windowWasShown = 0;
};

class CGameMenuScreen {
 public:
  explicit CGameMenuScreen(ScreenPort& game) : game_(game) {}

  // Keeps a thumbnail of the game as it stands, hides the window and shows
  // the panel.
  void Enter(int argument);
  void RunFrame();
  // The bar button run in this frame, or -1 (the message gets the input).
  int HandleWindowButtons();

  GameMenuRecord state;

 private:
  void ShowPanel();
  std::int32_t ButtonUnderStylus() const;
  void ShowHighlight(std::int32_t button);
  // Removes the panel and goes back to the remembered scene; the window
  // comes back with restoreWindow.
  void Leave(int restoreWindow);
  void RunButton(std::int32_t button);
  void RunBarButton(int button);

  ScreenPort& game_;
};
