/*
 * Builds CImage pictures for the raster tests by filling them row-major at y * width + x from
 * callbacks, and installs a test clock source. TestClock and ReadTestClock share clockNow, so the
 * engine reads whatever Set stores until the TestClock is destroyed. TempFolder writes archives
 * into its own ScopedTempDir and hands back the backslashed engine path.
 */
#include "tests/support/raster_fixtures.h"

#include <cstring>
#include <fstream>

#include "engine/runtime/engine_clock.h"
#include "host/memory/memory_api.h"
#include "tools/mlz_pack/mlz_writer.h"

namespace {

std::uint32_t clockNow = 0;
std::uint32_t ReadTestClock() { return clockNow; }

template <class T>
T* Allocate(std::size_t count) {
  // Memory comes from the host's LocalAlloc with LMEM_FIXED, sized as count * sizeof(T) bytes.
  return static_cast<T*>(LocalAlloc(LMEM_FIXED, count * sizeof(T)));
}

}  // namespace

std::unique_ptr<CImage> MakeRgb565Picture(int width, int height, const PixelAt& pixel) {
  auto picture = std::make_unique<CImage>();
  EXPECT_TRUE(picture->CreateBlank(width, height, 0, 2));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture->GetPixels()[y * width + x] = pixel(x, y);
  return picture;
}

std::unique_ptr<CImage> MakeAlphaPicture(int width, int height, const PixelAt& pixel, const ByteAt& alpha) {
  auto picture = std::make_unique<CImage>();
  EXPECT_TRUE(picture->CreateBlank(width, height, 0, 0));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture->GetPixels()[y * width + x] = pixel(x, y);
      picture->alphaPlane[y * width + x] = alpha(x, y);
    }
  }
  return picture;
}

std::unique_ptr<CImage> MakePalettePicture(int width, int height, const ByteAt& index,
                                           const std::vector<std::uint32_t>& colors) {
  auto picture = std::make_unique<CImage>();
  // One block holds the palette and the indexes, as a loaded file image does.
  auto* block = Allocate<std::uint8_t>(1024 + std::size_t(width) * height);
  // Only the 1024-byte palette area is zeroed, which is 256 entries of 4 bytes each; every index
  // byte is written below.
  std::memset(block, 0, 1024);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Stored low byte first, so 0x112233 becomes 0x33, 0x22, 0x11, and the fourth byte stays 0.
    block[4 * i] = static_cast<std::uint8_t>(colors[i]);
    block[4 * i + 1] = static_cast<std::uint8_t>(colors[i] >> 8);
    block[4 * i + 2] = static_cast<std::uint8_t>(colors[i] >> 16);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) block[1024 + y * width + x] = index(x, y);
  // palette and pixels both point into ownedBlock; pixels starts 1024 bytes in, with rows of width
  // bytes and no padding.
  picture->ownedBlock = block;
  picture->palette = block;
  picture->pixels = block + 1024;
  picture->pixelKind = kPixelKindPalette;
  picture->width = width;
  picture->height = height;
  return picture;
}

void AddMaskPlane(CImage& picture, int width, int height, const ByteAt& mask) {
  picture.maskPlane = Allocate<std::uint8_t>(std::size_t(width) * height);
  // Mask rows are width bytes apart.
  picture.maskStride = width;
  picture.maskHeight = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.maskPlane[y * width + x] = mask(x, y);
}

TestClock::TestClock() {
  // Reset to 0 before the source is installed, so a new TestClock never sees a value left by an
  // earlier one. The destructor removes the source by passing nullptr.
  clockNow = 0;
  SetClockSource(ReadTestClock);
}

TestClock::~TestClock() { SetClockSource(nullptr); }

void TestClock::Set(std::uint32_t ms) { clockNow = ms; }

std::string TempFolder::WriteArchive(
    const std::string& fileName, const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) const {
  std::vector<MlzEntrySource> sources;
  // Every entry is written with its third field set to true, and the archive uses version '2'.
  for (const auto& [name, data] : entries) sources.push_back({name, data, true});
  dir_.WriteFile(fileName, BuildMlzArchive(sources, '2'));
  return dir_.EnginePath(fileName);
}
