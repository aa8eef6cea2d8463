/*
 * Shared builders for the picture tests. PictureTest fixes an 800x600 design space on a 640x480
 * screen before each test. The free functions make inputs: an RGBA gradient, a JBP record of
 * seeded random coefficients, an aligned RGB565 decode of such a record, thumbnail bytes, and a
 * save file that wraps them. ThumbnailBytes output is the bitmap MakeSaveFile expects.
 */
#include "tests/engine/pictures/picture_fixtures.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "converter/jbp1/jbp1_record_writer.h"
#include "engine/pictures/picture_decoder.h"
#include "engine/pictures/picture_thumbnail.h"
#include "engine/runtime/runtime_globals.h"
#include "host/memory/memory_api.h"

using reelpack::JbpPictureSource;
using reelpack::WriteJbpRecord;

// These values are only the default, because tests that need another screen call SetScreenSize
// afterwards; here design to screen scales by 0.8 on both axes.
void PictureTest::SetUp() {
  SetDesignWidth(800);
  SetDesignHeight(600);
  SetScreenSize(640, 480);
}

void SetScreenSize(std::int32_t width, std::int32_t height) {
  SetScreenWidth(width);
  SetScreenHeight(height);
}

// Each channel is a different function of x and y, wrapped to a byte by the casts, so neighbouring
// pixels rarely match; for example, pixel (1, 0) gets alpha 7.
SourcePicture MakeGradientPicture(std::uint32_t width, std::uint32_t height) {
  SourcePicture picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.resize(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &picture.rgba[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 8 + y);
      p[1] = static_cast<std::uint8_t>(x * 4 + y * 16);
      p[2] = static_cast<std::uint8_t>(255 - x * 8);
      p[3] = static_cast<std::uint8_t>((x + y * width) * 7);
    }
  }
  return picture;
}

// Sizes round up to whole 16x16 macroblocks of six 64-coefficient blocks, and a fixed seed makes
// the record repeatable. The three AC writes per block may hit the same position or write 0, so a
// block holds at most three non-zero AC values.
std::vector<std::uint8_t> MakeJbpRecord(int width, int height, std::uint32_t seed) {
  const int macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
  std::vector<std::int16_t> blocks(static_cast<std::size_t>(macroblocks) * 6 * 64, 0);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> dc(-60, 60), ac(-6, 6), position(1, 20);
  for (std::size_t b = 0; b < blocks.size() / 64; ++b) {
    blocks[64 * b] = static_cast<std::int16_t>(dc(random));
    for (int k = 0; k < 3; ++k) blocks[64 * b + position(random)] = static_cast<std::int16_t>(ac(random));
  }
  std::uint8_t luma[64], chroma[64];
  // Quantiser steps rise by one every four entries: luma runs from 8 to 23 and chroma from 10 to
  // 25.
  for (int i = 0; i < 64; ++i) {
    luma[i] = static_cast<std::uint8_t>(8 + i / 4);
    chroma[i] = static_cast<std::uint8_t>(10 + i / 4);
  }
  const JbpPictureSource source{width, height, 80, blocks.data(), luma, chroma};
  std::vector<std::uint8_t> record;
  // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(WriteJbpRecord(source, record));
  return record;
}

// ParseHeader must run before the aligned size is read, since the raster is sized from it;
// alignedWidth is handed back so callers can step rows of the padded raster.
std::vector<std::uint16_t> DecodeAligned(const std::vector<std::uint8_t>& record, std::uint32_t& alignedWidth) {
  auto decoder = std::make_unique<CPictureDecoder>();
  decoder->InitForImage();
  decoder->SetInput(record.data(), record.size());
  EXPECT_EQ(decoder->ParseHeader(), 1);
  decoder->Reset();
  alignedWidth = decoder->AlignedWidth();
  std::vector<std::uint16_t> raster(std::size_t{alignedWidth} * decoder->AlignedHeight());
  // The size is in bytes, two per RGB565 pixel.
  decoder->SetOutput(raster.data(), raster.size() * 2);
  EXPECT_EQ(decoder->DecodeImage(), 1);
  return raster;
}

std::vector<std::uint8_t> ThumbnailBytes(const std::vector<std::uint16_t>& source, std::uint32_t srcW,
                                         std::uint32_t srcH, std::uint32_t dstW, std::uint32_t dstH) {
  std::uint32_t size = 0;
  // A null bitmap gives an empty vector; otherwise size bytes are copied out and the buffer is
  // released with LocalFree, so callers hold only the vector.
  std::uint8_t* bitmap = BuildThumbnailBitmap(source.data(), srcW, srcH, dstW, dstH, &size);
  if (bitmap == nullptr) return {};
  std::vector<std::uint8_t> bytes(bitmap, bitmap + size);
  LocalFree(bitmap);
  return bytes;
}

// The tag sits at offset 0, the header length is little-endian in bytes 4 and 5, and a fixed
// 19-character string sits at 8. The text starts at 104 and is cut to 256 bytes. The bitmap
// follows the header.
std::vector<std::uint8_t> MakeSaveFile(const std::string& text, const std::vector<std::uint8_t>& bitmap) {
  std::vector<std::uint8_t> file(kSaveHeaderBytes + bitmap.size(), 0);
  std::memcpy(file.data(), "STA1", 4);
  file[4] = kSaveHeaderBytes & 0xFF;
  file[5] = kSaveHeaderBytes >> 8;
  std::memcpy(file.data() + 8, "2024-05-06 07:08:09", 19);
  std::memcpy(file.data() + 104, text.data(), std::min<std::size_t>(text.size(), 256));
  std::copy(bitmap.begin(), bitmap.end(), file.begin() + kSaveHeaderBytes);
  return file;
}
