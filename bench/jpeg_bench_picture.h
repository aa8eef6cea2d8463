// The JPEG library benchmarks' pictures, the converter's 640 x 480 BGR frame:
// smooth waves with a little noise, and a photo-like texture whose detail at
// every scale leaves many non-zero coefficients; one write through our library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "jpeglib/base/jpeg_api.h"

inline constexpr int kBenchWidth = 640;
inline constexpr int kBenchHeight = 480;
inline constexpr int kBenchStride = kBenchWidth * 3;

inline const std::vector<std::uint8_t>& BenchPicture() {
  static const std::vector<std::uint8_t> pixels = [] {
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kBenchStride) * kBenchHeight);
    unsigned seed = 1;
    for (int y = 0; y < kBenchHeight; ++y) {
      for (int x = 0; x < kBenchWidth; ++x) {
        for (int c = 0; c < 3; ++c) {
          seed = seed * 1103515245u + 12345u;
          const double wave = 70.0 * std::sin(x * 0.05 + c) + 50.0 * std::cos(y * 0.07 - x * 0.01 * c);
          const int value = 128 + static_cast<int>(wave) + static_cast<int>(seed >> 28) - 8;
          bgr[static_cast<std::size_t>(y) * kBenchStride + x * 3 + c] =
              static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        }
      }
    }
    return bgr;
  }();
  return pixels;
}

// Detail at every scale as a photograph has it: value noise on grids from 128
// down to 2 pixels, each octave weaker by a little less than half, over hard
// edged patches and a film grain, the three channels correlated.
inline const std::vector<std::uint8_t>& BenchPhoto() {
  static const std::vector<std::uint8_t> pixels = [] {
    unsigned seed = 7;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>(seed >> 16 & 0x7FFF);
    };
    std::vector<double> light(static_cast<std::size_t>(kBenchWidth) * kBenchHeight, 0.0);
    double amplitude = 70.0;
    for (int cell = 128; cell >= 2; cell /= 2, amplitude *= 0.7) {
      const int columns = kBenchWidth / cell + 2, rows = kBenchHeight / cell + 2;
      std::vector<double> knots(static_cast<std::size_t>(columns) * rows);
      for (double& knot : knots) knot = (next() / 16383.5 - 1.0) * amplitude;
      for (int y = 0; y < kBenchHeight; ++y) {
        const int ky = y / cell;
        const double fy = static_cast<double>(y % cell) / cell;
        for (int x = 0; x < kBenchWidth; ++x) {
          const int kx = x / cell;
          const double fx = static_cast<double>(x % cell) / cell;
          const double* top = &knots[static_cast<std::size_t>(ky) * columns + kx];
          const double* bottom = top + columns;
          const double upper = top[0] + (top[1] - top[0]) * fx, lower = bottom[0] + (bottom[1] - bottom[0]) * fx;
          light[static_cast<std::size_t>(y) * kBenchWidth + x] += upper + (lower - upper) * fy;
        }
      }
    }
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kBenchStride) * kBenchHeight);
    for (int y = 0; y < kBenchHeight; ++y) {
      for (int x = 0; x < kBenchWidth; ++x) {
        const double base = light[static_cast<std::size_t>(y) * kBenchWidth + x];
        const double patch = ((x / 40 + y / 56) % 3 - 1) * 30.0;
        for (int c = 0; c < 3; ++c) {
          const double tint = (c - 1) * (0.25 * base + 12.0);
          const int value = 120 + static_cast<int>(base + patch + tint) + next() % 13 - 6;
          bgr[static_cast<std::size_t>(y) * kBenchStride + x * 3 + c] =
              static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        }
      }
    }
    return bgr;
  }();
  return pixels;
}

// Writes `picture` (mode 9, the record's other fields as they stand) into
// `output`; the stream's size, or 0 on failure.
inline std::size_t WriteBenchPicture(JPEG_PROPERTIES& props, std::vector<std::uint8_t>& output,
                                     const std::vector<std::uint8_t>& picture = BenchPicture()) {
  props.imagePixels = const_cast<std::uint8_t*>(picture.data());
  props.imageWidth = props.jpegWidth = kBenchWidth;
  props.imageHeight = props.jpegHeight = kBenchHeight;
  props.jpegBuffer = output.data();
  props.jpegBufferSize = static_cast<std::uint32_t>(output.size());
  return jpegWrite(&props, JPEG_WRITE_IMAGE_BUFFER) == JPEG_SUCCESS ? props.jpegBufferSize : 0;
}
