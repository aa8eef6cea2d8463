// Composing a whole 640 x 480 screen from an opaque background and three
// alpha sprites (soft-edged discs: transparent corners, opaque middles,
// blended rims), against memcpy of the bytes the composition writes.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/raster/compositor.h"
#include "engine/runtime/runtime_globals.h"
#include "memcpy_floor.h"

namespace {

// Sizes in 16-bit pixels: one composition covers 307,200 screen pixels plus 3 x 86,400 sprite
// pixels.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSpriteWidth = 240;
constexpr int kSpriteHeight = 360;
constexpr int kSprites = 3;

std::unique_ptr<CImage> MakeBackground() {
  auto picture = std::make_unique<CImage>();
  picture->CreateBlank(kWidth, kHeight, 0, 2);
  for (int i = 0; i < kWidth * kHeight; ++i) picture->GetPixels()[i] = static_cast<std::uint16_t>(i * 37);
  return picture;
}

std::unique_ptr<CImage> MakeSprite() {
  auto picture = std::make_unique<CImage>();
  picture->CreateBlank(kSpriteWidth, kSpriteHeight, 0, 0);
  const int cx = kSpriteWidth / 2, cy = kSpriteHeight / 2, radius = kSpriteWidth / 2;
  for (int y = 0; y < kSpriteHeight; ++y) {
    for (int x = 0; x < kSpriteWidth; ++x) {
      const int i = y * kSpriteWidth + x;
      // The colour never wraps: the largest offset is 239 x 3 + 359 = 1,076, and 0xF800 + 1,076 =
      // 64,564.
      picture->GetPixels()[i] = static_cast<std::uint16_t>(0xF800 + x * 3 + y);
      // Opaque inside the disc, fading to transparent over a 16-pixel rim.
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy) / 2;
      // Halving the squared vertical distance makes the disc taller than wide: with radius 120,
      // alpha falls to 0 at 120 pixels across but about 170 pixels up or down.
      const int rim = radius * radius - d2;
      // Alpha runs 0 to 63: a rim of 2,000 gives 31, and any rim of 4,032 or more is opaque.
      picture->alphaPlane[i] = static_cast<std::uint8_t>(rim <= 0 ? 0 : rim >= 63 * 64 ? 63 : rim / 64);
    }
  }
  return picture;
}

void BM_ComposeScreen(benchmark::State& state) {
  SetScreenWidth(kWidth);
  SetScreenHeight(kHeight);
  std::array<std::unique_ptr<CImage>, 4> pictures{MakeBackground(), MakeSprite(), MakeSprite(), MakeSprite()};
  std::vector<std::uint16_t> screen(kWidth * kHeight);
  // The lookup maps slot numbers to array indices, with the background at 0, the sprites at 1 to
  // 3, and null for any higher slot.
  CLayerCompositor compositor(CompositorBindings{
      RasterTarget{screen.data(), kWidth, kHeight},
      [&](int slot) -> const CImage* { return slot < 4 ? pictures[slot].get() : nullptr; }, nullptr, nullptr});
  std::array<LayerNode, 1 + kSprites> nodes;
  for (int i = 0; i <= kSprites; ++i) {
    nodes[i].kind = kLayerPicture;
    nodes[i].imageSlot = static_cast<std::int16_t>(i);
    nodes[i].srcRight = static_cast<std::int16_t>(i ? kSpriteWidth : kWidth);
    nodes[i].srcBottom = static_cast<std::int16_t>(i ? kSpriteHeight : kHeight);
    // Sprites land at x 40, 220 and 400, so neighbours overlap by 60 pixels and the last one ends
    // exactly at 400 + 240 = 640.
    nodes[i].drawX = static_cast<std::int16_t>(i ? 40 + (i - 1) * 180 : 0);
    nodes[i].drawY = static_cast<std::int16_t>(i ? 100 : 0);
    // The nodes are chained in order, so the list that starts at the background node reaches every
    // sprite.
    if (i) nodes[i - 1].next = &nodes[i];
  }
  const RECT whole{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    compositor.ComposeRect(&nodes[0], whole);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  // Per iteration this counts (307,200 + 259,200) pixels x 2 bytes = 1,132,800 bytes, with the
  // sprites' transparent corners included.
  state.SetBytesProcessed(state.iterations() * (kWidth * kHeight + kSprites * kSpriteWidth * kSpriteHeight) * 2);
}
BENCHMARK(BM_ComposeScreen);

// The physical floor: the same number of bytes moved by memcpy.
void BM_MemcpyComposedBytes(benchmark::State& state) {
  RunMemcpyFloor(state, std::size_t{kWidth * kHeight + kSprites * kSpriteWidth * kSpriteHeight} * 2);
}
BENCHMARK(BM_MemcpyComposedBytes);

}  // namespace
