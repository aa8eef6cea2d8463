// jpegRead when memory runs out: every allocation on the read's way fails
// in turn, and each read ends with a status, never an exception. The
// program replaces the global allocation functions so that a test can make
// the n-th allocation fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "jpeglib/base/jpeg_api.h"
#include "jpeglib/base/jpeg_working_state.h"

namespace {

// Allocations left before one fails; negative: none fails.
long allocationsBeforeFailure = -1;

// Counts down once per allocation; at zero it throws once and goes back to -1, so later
// allocations succeed and the test can tell from -1 that the failure was reached.
void* Allocate(std::size_t size) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  // A zero-byte request asks malloc for one byte, so a null result means memory ran out.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

namespace {

// The nothrow forms share the countdown and turn its bad_alloc into a null return.
void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
// Every block comes from malloc, so each delete form releases it with free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

using Bytes = std::vector<std::uint8_t>;

// Neither size is a multiple of 16, so 4:2:0 coding leaves partial macroblocks on the right and
// bottom edges.
constexpr int kWidth = 40;
constexpr int kHeight = 24;

// A BGR gradient coded as 4:2:0 YCbCr.
Bytes Encode(bool progressive, int restart) {
  Bytes pixels(kWidth * kHeight * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 251);
  Bytes out(1 << 16);
  JPEG_PROPERTIES props{};
  EXPECT_EQ(jpegInit(&props), JPEG_SUCCESS);
  props.imagePixels = pixels.data();
  props.imageWidth = props.jpegWidth = kWidth;
  props.imageHeight = props.jpegHeight = kHeight;
  props.jpegBuffer = out.data();
  props.jpegBufferSize = static_cast<std::uint32_t>(out.size());
  props.work->progressive = progressive;
  props.work->restartInterval = restart;
  EXPECT_EQ(jpegWrite(&props, JPEG_WRITE_IMAGE_BUFFER), JPEG_SUCCESS);
  // jpegWrite leaves the coded length in jpegBufferSize, so the 64 KiB buffer is cut down to the
  // stream.
  out.resize(props.jpegBufferSize);
  jpegFree(&props);
  return out;
}

// A memory image read of `stream` into `picture` (sized, cleared here
// without allocating) on `props`.
JPEG_STATUS Read(JPEG_PROPERTIES& props, Bytes& stream, Bytes& picture) {
  // Filling in place keeps the reset out of the allocation count.
  std::fill(picture.begin(), picture.end(), 0);
  props.imagePixels = picture.data();
  props.imageWidth = kWidth;
  props.imageHeight = kHeight;
  props.imageChannels = 3;
  props.imageColor = JPEG_COLOR_RGB;
  props.jpegBuffer = stream.data();
  props.jpegBufferSize = static_cast<std::uint32_t>(stream.size());
  return jpegRead(&props, JPEG_READ_IMAGE_BUFFER);
}

TEST(JpegReadAllocationFailure, EveryFailedAllocationGivesAMemoryErrorAndTheRecordReadsOn) {
  const struct {
    const char* what;
    bool progressive;
    int restart;
  } cases[] = {{"sequential", false, 2}, {"progressive", true, 0}};
  for (const auto& c : cases) {
    Bytes stream = Encode(c.progressive, c.restart);
    Bytes expected(kWidth * kHeight * 3), picture(kWidth * kHeight * 3);
    {
      JPEG_PROPERTIES props{};
      ASSERT_EQ(jpegInit(&props), JPEG_SUCCESS);
      // A read with no failure gives the pixels every retry must match.
      ASSERT_EQ(Read(props, stream, expected), JPEG_SUCCESS) << c.what;
      jpegFree(&props);
    }
    int failures = 0;
    for (long n = 0;; ++n) {
      JPEG_PROPERTIES props{};
      ASSERT_EQ(jpegInit(&props), JPEG_SUCCESS);
      JPEG_STATUS status = 0;
      bool thrown = false;
      // Set after jpegInit so that only allocations inside the read count; allocation n, counted
      // from zero, is the one that fails.
      allocationsBeforeFailure = n;
      try {
        status = Read(props, stream, picture);
      } catch (...) {
        thrown = true;
      }
      // -1 means the countdown hit zero and the failure happened; otherwise the read made no more
      // than n allocations.
      const bool failed = allocationsBeforeFailure == -1;
      allocationsBeforeFailure = -1;
      if (!thrown && failed) {
        EXPECT_EQ(status, JPEG_MEMORY_ERROR) << c.what << " at allocation " << n;
        // Nothing of the failed read stands in the way of the next.
        EXPECT_EQ(Read(props, stream, picture), JPEG_SUCCESS) << c.what << " after allocation " << n;
        EXPECT_EQ(picture, expected) << c.what << " after allocation " << n;
      }
      // Freed before the assertion so that a thrown case does not leave props allocated when the
      // test stops.
      jpegFree(&props);
      ASSERT_FALSE(thrown) << c.what << ": an exception left the read at allocation " << n;
      // The first read making no more than n allocations means every allocation has been made to
      // fail once; it must succeed and ends the loop.
      if (!failed) {
        EXPECT_EQ(status, JPEG_SUCCESS) << c.what;
        break;
      }
      ++failures;
    }
    EXPECT_GT(failures, 0) << c.what << ": the read allocates";
  }
}

}  // namespace
