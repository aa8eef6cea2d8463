// A pop-up menu over fake display memory: the screen's portrait geometry
// with chosen pitches (a negative pitch moves the frame pointer to the far
// end) inside a block of canaries, the fake glyph source and fixed status
// figures.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/menu/popup_menu.h"
#include "engine/runtime/plugin_version.h"
#include "host/device/system_status_api.h"
#include "tests/support/text_fixture.h"

// Screen size in landscape pixels, with byte pitches that FakeMenuDisplay applies to the portrait
// frame; either pitch may be negative.
struct MenuDisplay {
  int screenWidth;
  int screenHeight;
  int xPitch;
  int yPitch;
};

// The plain landscape VGA screen.
inline constexpr MenuDisplay kLandscape{640, 480, 2, 960};

// A 16-bit bitmap file image whose pixel (column, stored row) is 0x4000 + row * 16 + column.
inline std::vector<std::uint8_t> Thumbnail(std::int32_t width, std::int32_t height) {
  // Each stored row is padded to a multiple of 4 bytes: width 40 gives 80 bytes as is, width 41
  // gives 82, rounded to 84.
  const std::size_t stride = (width * 2 + 3) & ~3;
  // A 54-byte header comes first, then height rows of stride bytes, all zero until written.
  std::vector<std::uint8_t> image(54 + stride * height, 0);
  // Width and height go at bitmap-info-header offsets 18 and 22, and the bit count at 28. A
  // positive height means rows are stored bottom-up.
  std::memcpy(&image[18], &width, 4);
  std::memcpy(&image[22], &height, 4);
  image[28] = 16;
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      // For example, stored row 29, column 0 holds 0x4000 + 464.
      const auto pixel = static_cast<std::uint16_t>(0x4000 + row * 16 + x);
      std::memcpy(&image[54 + row * stride + x * 2], &pixel, 2);
    }
  }
  return image;
}

class FakeMenuDisplay {
 public:
  // The display-access lambdas capture nothing, so they reach the live object through this
  // pointer. Only one FakeMenuDisplay may exist at a time.
  static inline FakeMenuDisplay* current = nullptr;
  static constexpr std::uint8_t kCanary = 0xA5;
  static constexpr std::size_t kBorder = 4096;

  explicit FakeMenuDisplay(const MenuDisplay& layout) : layout_(layout) {
    // The span of every pixel's address from the frame pointer, whatever the pitches' signs.
    const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(layout.screenWidth - 1) * layout.yPitch;
    const std::ptrdiff_t columns = static_cast<std::ptrdiff_t>(layout.screenHeight - 1) * layout.xPitch;
    const std::ptrdiff_t lowest = std::min<std::ptrdiff_t>(rows, 0) + std::min<std::ptrdiff_t>(columns, 0);
    const std::ptrdiff_t highest = std::max<std::ptrdiff_t>(rows, 0) + std::max<std::ptrdiff_t>(columns, 0) + 2;
    // The example above needs 614400 bytes plus 4096 canary bytes on each side.
    memory_.assign(static_cast<std::size_t>(highest - lowest) + 2 * kBorder, kCanary);
    // With yPitch -960, lowest is -613440, so frame_ sits 613440 bytes past the first border.
    frame_ = memory_.data() + kBorder - lowest;
    for (int x = 0; x < layout.screenWidth; ++x) {
      // A position-dependent pattern (truncated to 16 bits) lets a test tell restored pixels from
      // overwritten ones.
      for (int y = 0; y < layout.screenHeight; ++y) Set(x, y, static_cast<std::uint16_t>(x * 7 + y * 131));
    }
    // The portrait width comes from screenHeight and the portrait height from screenWidth, in the
    // order the engine reads GXDisplayProperties.
    properties_ = GXDisplayProperties{static_cast<DWORD>(layout.screenHeight),
                                      static_cast<DWORD>(layout.screenWidth),
                                      layout.xPitch,
                                      layout.yPitch,
                                      16,
                                      0};
    // This must be set before SetDisplayAccess, because the installed lambdas dereference current.
    // The end call always reports 1, and screen-mode detection stays the real one.
    current = this;
    SetDisplayAccess(DisplayAccess{[](GXDisplayProperties* out) { *out = current->properties_; },
                                   [] { return static_cast<void*>(current->frame_); }, [] { return 1; },
                                   RawDisplayAccess().detectScreenMode});
  }
  ~FakeMenuDisplay() {
    // Restores the real access. Any later engine display call no longer touches this freed memory.
    SetDisplayAccess(RawDisplayAccess());
    current = nullptr;
  }
  FakeMenuDisplay(const FakeMenuDisplay&) = delete;
  FakeMenuDisplay& operator=(const FakeMenuDisplay&) = delete;

  // Landscape pixel (x, y).
  std::uint16_t At(int x, int y) const {
    std::uint16_t pixel;
    std::memcpy(&pixel, Address(x, y), 2);
    return pixel;
  }
  void Set(int x, int y, std::uint16_t pixel) { std::memcpy(Address(x, y), &pixel, 2); }
  const std::vector<std::uint8_t>& Memory() const { return memory_; }

 private:
  // Landscape column x is portrait row screenWidth - 1 - x, and landscape row y is portrait column
  // y. On kLandscape, (0, 0) lies 639 * 960 bytes from the frame pointer.
  std::uint8_t* Address(int x, int y) const {
    return frame_ + static_cast<std::ptrdiff_t>(layout_.screenWidth - 1 - x) * layout_.yPitch +
           static_cast<std::ptrdiff_t>(y) * layout_.xPitch;
  }

  MenuDisplay layout_;
  std::vector<std::uint8_t> memory_;
  std::uint8_t* frame_;
  GXDisplayProperties properties_{};
};

class MenuTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    // SetUp pins every figure the status line shows: default system figures, no plugin version,
    // 22050 Hz and a clock at 2000-01-01 00:00.
    HostSetSystemFigures(HostSystemFigures{});
    SetOggPluginVersion("");
    SetOutputRate(22050);
    SYSTEMTIME start{};
    start.wYear = 2000;
    start.wMonth = 1;
    start.wDay = 1;
    HostClockSetLocalTime(start);
  }
  void TearDown() override {
    // The menu is destroyed while the fake display is still installed, and the display before the
    // figures are cleared.
    menu_.reset();
    display_.reset();
    HostClearSystemFigures();
    SetOggPluginVersion("");
    TextTest::TearDown();
  }

  void Open(const MenuDisplay& layout) {
    SetScreenWidth(layout.screenWidth);
    SetScreenHeight(layout.screenHeight);
    // Both old objects must go first. Constructing the new display before the old one is destroyed
    // would let the old destructor null current and reinstall raw access under the new one.
    menu_.reset();
    display_.reset();
    display_ = std::make_unique<FakeMenuDisplay>(layout);
    menu_ = std::make_unique<CPopupMenu>();
  }

  // Landscape pixel of the menu's canvas.
  std::uint16_t CanvasAt(int x, int y) const {
    const int w = display_ ? static_cast<int>(GetScreenWidth()) : 0;
    // The canvas is stored portrait, screen-height pixels per row. Landscape (0, 0) on 640x480 is
    // element 639 * 480.
    return menu_->Canvas()[static_cast<std::size_t>(w - 1 - x) * GetScreenHeight() + y];
  }

  std::unique_ptr<FakeMenuDisplay> display_;
  std::unique_ptr<CPopupMenu> menu_;
};
