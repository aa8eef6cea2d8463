/*
 * Builds the interpolated chroma output of image reads in two passes. First, each MCU's stored
 * coefficient blocks are inverse transformed into per-component sample planes, which are allocated
 * once and kept in the read's image state. Then every pixel of the clipped output is formed from
 * those planes and written. Components at half width, or at half width and half height, are
 * filtered 3:1 from their neighbours, and other ratios repeat the nearest sample. Blocks whose
 * samples no clipped pixel reads are skipped.
 */
#include "jpeglib/decode/jpeg_smooth_output.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jpeglib/decode/jpeg_pixel_writer.h"
#include "jpeglib/decode/jpeg_scan_decode.h"

namespace {

// Covers 2:1 horizontally with either 1:1 or 2:1 vertically.
bool halfWidth(const JpegComponentLayout& layout) { return layout.repeatX == 2 && layout.repeatY <= 2; }

// One component's sample plane at the read's scale.
struct ComponentSamples {
  const std::uint8_t* values;
  int stride;
  int width;  // the component's own samples; beyond them the edge repeats
  int height;

  // Coordinates are clamped, so edge samples repeat: at(-1, y) reads at(0, y).
  int at(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return values[static_cast<std::size_t>(y) * stride + x];
  }
};

// A plane row spans all of the component's stored blocks across, each blockSide samples wide.
int planeStride(const JpegComponentLayout& layout) { return layout.storeWide * layout.blockSide; }

// An output width of 101 with repeatX 2 gives 51 samples across. Each dimension is at least 1.
ComponentSamples samplesOf(const JpegImageRead& image, int c) {
  const JpegComponentLayout& layout = image.layout[c];
  return {image.smoothSamples[c].data(), planeStride(layout),
          std::max(1, (image.outputWidth + layout.repeatX - 1) / layout.repeatX),
          std::max(1, (image.outputHeight + layout.repeatY - 1) / layout.repeatY)};
}

JPEG_STATUS allocatePlanes(JpegWorkingState& work) {
  JpegImageRead& image = work.read.image;
  // Planes are allocated once per read; a non-empty first plane means all of them exist.
  if (!image.smoothSamples[0].empty()) return JPEG_SUCCESS;
  try {
    for (int c = 0; c < work.frame.componentCount; ++c) {
      const JpegComponentLayout& layout = image.layout[c];
      image.smoothSamples[c].assign(static_cast<std::size_t>(planeStride(layout)) * layout.storeHigh * layout.blockSide,
                                    0);
    }
  } catch (const std::bad_alloc&) {
    // On failure every plane is emptied, so a later call allocates them all again.
    for (auto& plane : image.smoothSamples) plane.clear();
    return JPEG_MEMORY_ERROR;
  }
  return JPEG_SUCCESS;
}

// True when block (bx, by) of a component holds samples the written pixels
// read: those under them and one more on each side for the filter. A small
// picture of a large image transforms a few blocks, not the whole image.
bool blockRead(const JpegImageRead& image, const JpegComponentLayout& layout, int bx, int by) {
  // An empty clip rectangle reads no blocks.
  if (image.clip[2] <= image.clip[0] || image.clip[3] <= image.clip[1]) return false;
  const int side = layout.blockSide;
  // With clip x 40..80, repeatX 2 and side 8, the first block is (20 - 1) / 8 = 2 and the last is
  // (39 + 1) / 8 = 5.
  const int firstX = std::max(0, image.clip[0] / layout.repeatX - 1) / side;
  const int firstY = std::max(0, image.clip[1] / layout.repeatY - 1) / side;
  const int lastX = ((image.clip[2] - 1) / layout.repeatX + 1) / side;
  const int lastY = ((image.clip[3] - 1) / layout.repeatY + 1) / side;
  return bx >= firstX && bx <= lastX && by >= firstY && by <= lastY;
}

// Output sample (x, y) of a component: 3 : 1 towards the nearer neighbour
// across, and for half height also down, rounding alternately.
int upsampledSample(const ComponentSamples& samples, const JpegComponentLayout& layout, int x, int y) {
  // Any other ratio repeats the sample under the pixel.
  if (!halfWidth(layout)) return samples.at(x / layout.repeatX, y / layout.repeatY);
  const int i = x / 2;
  const int across = (x & 1) != 0 ? i + 1 : i - 1;
  if (layout.repeatY == 1) {
    // For x = 5, i = 2, so sample 2 has weight 3 and sample 3 weight 1, rounded with +2. Even x
    // leans left and rounds with +1.
    return (3 * samples.at(i, y) + samples.at(across, y) + ((x & 1) != 0 ? 2 : 1)) >> 2;
  }
  const int j = y / 2;
  const int down = (y & 1) != 0 ? j + 1 : j - 1;
  const int nearer = 3 * samples.at(i, j) + samples.at(i, down);
  const int further = 3 * samples.at(across, j) + samples.at(across, down);
  // The weights are 9:3:3:1 over 16. Equal samples of 100 give (1200 + 400 + 8) >> 4 = 100.
  return (3 * nearer + further + ((x & 1) != 0 ? 7 : 8)) >> 4;
}

}  // namespace

bool jpegSmoothUpsampling(const JpegWorkingState& work) {
  if (work.upsamplingMode != 1) return false;
  for (int c = 0; c < work.frame.componentCount; ++c) {
    if (halfWidth(work.read.image.layout[c])) return true;
  }
  return false;
}

JPEG_STATUS jpegSmoothTakeMcu(JpegWorkingState& work, int column, int row) {
  JpegImageRead& image = work.read.image;
  if (const JPEG_STATUS status = allocatePlanes(work)) return status;
  // The transform works in place, so it runs on a copy and the stored coefficients stay intact.
  alignas(16) std::int16_t block[64];
  for (int c = 0; c < work.frame.componentCount; ++c) {
    const JpegComponent& component = work.frame.components[c];
    const JpegComponentLayout& layout = image.layout[c];
    const int side = layout.blockSide;
    const int stride = planeStride(layout);
    // The component's blocks in this MCU are h by v, starting at column*h, row*v.
    for (int by = row * component.v; by < (row + 1) * component.v; ++by) {
      for (int bx = column * component.h; bx < (column + 1) * component.h; ++bx) {
        if (!blockRead(image, layout, bx, by)) continue;
        const std::int16_t* stored =
            image.store[c].data() + (static_cast<std::size_t>(by) * layout.storeWide + bx) * 64;
        std::memcpy(block, stored, sizeof block);
        jpegInverseTransform(work, c, block);
        // Samples land at their block's place in the plane: row by*side, column bx*side.
        std::uint8_t* target = image.smoothSamples[c].data() + static_cast<std::size_t>(by) * side * stride + bx * side;
        for (int y = 0; y < side; ++y) {
          for (int x = 0; x < side; ++x) target[y * stride + x] = static_cast<std::uint8_t>(block[y * side + x]);
        }
      }
    }
  }
  return JPEG_SUCCESS;
}

void jpegSmoothWriteMcu(JpegWorkingState& work, int column, int row) {
  const JpegImageRead& image = work.read.image;
  if (!jpegMcuVisible(image, column, row)) return;
  const int components = work.frame.componentCount;
  ComponentSamples planes[kJpegMaxComponents];
  for (int c = 0; c < components; ++c) planes[c] = samplesOf(image, c);
  // Only the intersection of the MCU's pixel rectangle with the clip is written. An empty
  // intersection writes nothing.
  const int x0 = std::max(column * image.mcuPixelsWide, image.clip[0]);
  const int x1 = std::min((column + 1) * image.mcuPixelsWide, image.clip[2]);
  const int y0 = std::max(row * image.mcuPixelsHigh, image.clip[1]);
  const int y1 = std::min((row + 1) * image.mcuPixelsHigh, image.clip[3]);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Components beyond the frame's count stay 0.
      int s[4] = {};
      for (int c = 0; c < components; ++c) s[c] = upsampledSample(planes[c], image.layout[c], x, y);
      jpegWritePixel(work, x, y, s, JpegColourForm::InPlace);
    }
  }
}

JPEG_STATUS jpegWriteSmoothImage(JpegWorkingState& work) {
  const JpegFrame& frame = work.frame;
  // Every MCU is taken before any is written, so each pixel's neighbouring samples already exist.
  for (int row = 0; row < frame.mcuRows; ++row) {
    for (int column = 0; column < frame.mcusPerRow; ++column) {
      if (const JPEG_STATUS status = jpegSmoothTakeMcu(work, column, row)) return status;
    }
  }
  for (int row = 0; row < frame.mcuRows; ++row) {
    for (int column = 0; column < frame.mcusPerRow; ++column) jpegSmoothWriteMcu(work, column, row);
  }
  return JPEG_SUCCESS;
}
