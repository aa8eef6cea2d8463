/*
 * Shows the program's first window as a desktop SDL window and turns the desktop's mouse, keyboard
 * and window events into WindowInput for the window layer. The window layer calls the Window*
 * hooks as its windows change, and only the handle remembered at creation is mirrored. Pump runs
 * on each look at the message queue. It first delivers the input source's due input, then drains
 * SDL's event queue through Handle. Then, at most once per present interval, it copies the
 * landscape view into a streaming RGB565 texture that SDL scales to the window. MakeSdlBackend
 * opens SDL's video subsystem before the backend exists, and the destructor closes the window and
 * releases that subsystem.
 */
#include <SDL.h>

#include <cstring>

#include "host/base/diagnostics.h"
#include "host/display/landscape_view.h"
#include "host/window/window_backend.h"
#include "host/window/window_input.h"

namespace {

// The least number of milliseconds between two presents, however often Pump runs; 16 gives at most
// about 62 frames a second.
constexpr Uint32 kPresentIntervalMs = 16;

// Returns 0 for keys with no virtual-key code, and Handle drops those. Letters and digits rely on
// SDL's key codes being contiguous: SDLK_c lies 2 past SDLK_a, giving 'A' + 2 = 'C', the
// upper-case code the virtual keys use.
WPARAM VirtualKeyFor(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_BACKSPACE: return VK_BACK;
    default: break;
  }
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<WPARAM>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WPARAM>('0' + (key - SDLK_0));
  return 0;
}

// The defaults fill the fields a kind does not use: focus, blur and close carry no point or key,
// and key events carry no point.
void Deliver(WindowInput::Kind kind, int x = 0, int y = 0, WPARAM key = 0) {
  DeliverWindowInput(WindowInput{kind, x, y, key});
}

class SdlBackend final : public WindowBackend {
 public:
  SdlBackend(std::unique_ptr<WindowInputSource> input, int scale) : input_(std::move(input)), scale_(scale) {}

  ~SdlBackend() override {
    CloseWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Later windows get no SDL counterpart, and the other hooks ignore them because window_ stays on
  // the first. The window is the view's size times scale_, while the renderer's logical size stays
  // at the view's size, so SDL stretches each frame: a 320x240 view at scale 2 opens 640x480.
  void WindowCreated(HWND window, const std::string& title) override {
    if (sdlWindow_) return;  // the first window is the program's screen
    const LandscapeView view = TakeLandscapeView();
    sdlWindow_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, view.width * scale_,
                                  view.height * scale_, SDL_WINDOW_SHOWN);
    // On failure window_ is not set and sdlWindow_ stays null, so the next WindowCreated tries
    // again.
    if (!sdlWindow_) return;
    renderer_ = SDL_CreateRenderer(sdlWindow_, -1, 0);
    // Without a renderer the texture stays null and Present does nothing, but the window is still
    // tracked.
    if (renderer_) {
      SDL_RenderSetLogicalSize(renderer_, view.width, view.height);
      texture_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, view.width, view.height);
    }
    window_ = window;
  }

  void WindowDestroyed(HWND window) override {
    if (window == window_) CloseWindow();
  }

  void WindowTitleChanged(HWND window, const std::string& title) override {
    if (window == window_ && sdlWindow_) SDL_SetWindowTitle(sdlWindow_, title.c_str());
  }

  // SW_HIDE leaves the desktop window as it is; every command other than minimise restores and
  // shows it.
  void WindowShown(HWND window, int command) override {
    if (window != window_ || !sdlWindow_) return;
    if (command == SW_MINIMIZE) {
      SDL_MinimizeWindow(sdlWindow_);
    } else if (command != SW_HIDE) {
      SDL_RestoreWindow(sdlWindow_);
      SDL_ShowWindow(sdlWindow_);
    }
  }

  void WindowRaised(HWND window) override {
    if (window != window_ || !sdlWindow_) return;
    // Restoring first brings a minimised window back before it is raised.
    SDL_RestoreWindow(sdlWindow_);
    SDL_RaiseWindow(sdlWindow_);
  }

  void Pump() override {
    // Input from the source goes first, so it comes before the desktop events of the same pump.
    DeliverDueWindowInput(input_.get());
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
    const Uint32 now = SDL_GetTicks();
    // The unsigned subtraction keeps the test right when the tick count wraps. Because
    // lastPresent_ starts at 0, the first present happens once 16 ms of ticks have passed.
    if (now - lastPresent_ >= kPresentIntervalMs) {
      lastPresent_ = now;
      Present();
    }
  }

  // Every message goes to the diagnostic line. The modal box is shown only when a video driver is
  // named and it is not SDL's dummy driver, which has no screen.
  void ShowMessage(const std::string& caption, const std::string& text) override {
    DiagnosticLine("%s: %s", caption.c_str(), text.c_str());
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "dummy") != 0) {
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), sdlWindow_);
    }
  }

 private:
  // Each pointer is nulled after it is destroyed, so the destructor and WindowDestroyed can both
  // call this. The texture and renderer go before the window they belong to.
  void CloseWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (sdlWindow_) SDL_DestroyWindow(sdlWindow_);
    texture_ = nullptr;
    renderer_ = nullptr;
    sdlWindow_ = nullptr;
    window_ = nullptr;
  }

  // Only the left button counts, and motion only while it is held. Positions are passed on as SDL
  // reports them, and DeliverWindowInput maps them from the landscape view to the panel.
  void Handle(const SDL_Event& event) {
    using Kind = WindowInput::Kind;
    switch (event.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) Deliver(Kind::Down, event.button.x, event.button.y);
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) Deliver(Kind::Up, event.button.x, event.button.y);
        break;
      case SDL_MOUSEMOTION:
        // A stylus moves only while it touches the panel.
        if (event.motion.state & SDL_BUTTON_LMASK) Deliver(Kind::Move, event.motion.x, event.motion.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Unmapped keys give 0 and are not delivered.
        if (const WPARAM key = VirtualKeyFor(event.key.keysym.sym)) {
          Deliver(event.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp, 0, 0, key);
        }
        break;
      // The window's close button and SDL_QUIT both become Close, which asks the program's main
      // window to close rather than ending anything here.
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Deliver(Kind::Blur);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Deliver(Kind::Focus);
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) Deliver(Kind::Close);
        break;
      case SDL_QUIT: Deliver(Kind::Close); break;
      default: break;
    }
  }

  void Present() {
    if (!texture_) return;
    const LandscapeView view = TakeLandscapeView();
    // The pitch is width * 2 because RGB565 takes two bytes a pixel, so a 320-pixel row is 640
    // bytes and view.pixels must hold width*height pixels. The null rects stretch the whole
    // texture over the logical size.
    SDL_UpdateTexture(texture_, nullptr, view.pixels.data(), view.width * 2);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  std::unique_ptr<WindowInputSource> input_;
  // Already clamped to at least 1 by MakeSdlBackend.
  int scale_;
  HWND window_ = nullptr;
  SDL_Window* sdlWindow_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Uint32 lastPresent_ = 0;
};

}  // namespace

// Video init is counted per subsystem and matched by SDL_QuitSubSystem in the destructor; on
// failure no backend is built. A scale below 1 becomes 1, so 0 or -3 opens a window at the view's
// own size.
std::unique_ptr<WindowBackend> MakeSdlBackend(std::unique_ptr<WindowInputSource> input, int scale) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    DiagnosticLine("window: no video device (%s)", SDL_GetError());
    return nullptr;
  }
  return std::make_unique<SdlBackend>(std::move(input), scale < 1 ? 1 : scale);
}
