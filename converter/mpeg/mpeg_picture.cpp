/*
 * Hands out reference-counted pictures whose three planes share one allocation, and keeps released
 * ones in an optional pool for reuse. pictureCreate first takes a pooled spare of the same width
 * and height and only allocates when none matches. pictureRelease returns a picture to its pool
 * when the last reference goes and the pool has room, and frees it otherwise. Each picture handed
 * out starts with refCount 1 and cleared planes. poolFree frees only the spares, not pictures
 * still held.
 */
#include "converter/mpeg/mpeg_picture.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace reelpack {
namespace {

void pictureFree(MPEG_PICTURE* picture) {
  delete[] picture->block;
  delete picture;
}

// A damaged picture may leave blocks unwritten: they show black, not what
// the memory held before, which depends on the pictures decoded earlier.
void clearPlanes(MPEG_PICTURE& picture) {
  // Every plane, chroma included, is width x height bytes, because chroma is addressed with the
  // luma width as its stride.
  const std::size_t planeSize = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  std::memset(picture.planeY, 0, planeSize);
  // Cb and Cr lie next to each other, so this one memset sets both to 128.
  std::memset(picture.planeCb, 128, 2 * planeSize);
}

}  // namespace

MPEG_PICTURE* pictureCreate(int width, int height, MPEG_PICTURE_POOL* pool) {
  // A zero or negative size gives null.
  if (width <= 0 || height <= 0) return nullptr;
  if (pool != nullptr) {
    for (int i = 0; i < pool->count; ++i) {
      MPEG_PICTURE* spare = pool->spare[i];
      if (spare->width != width || spare->height != height) continue;
      // The last spare is moved into the taken slot, so the order of the spares is not kept.
      pool->spare[i] = pool->spare[--pool->count];
      spare->refCount = 1;
      clearPlanes(*spare);
      return spare;
    }
  }
  // The one block holds three planes of width x height bytes each.
  const std::size_t planeSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  auto* picture = new (std::nothrow) MPEG_PICTURE{};
  if (picture == nullptr) return nullptr;
  // 16 bytes of room behind the planes for kernels that read a pixel past the
  // last one.
  picture->block = new (std::nothrow) std::uint8_t[planeSize * 3 + 16];
  if (picture->block == nullptr) {
    delete picture;
    return nullptr;
  }
  picture->width = width;
  picture->height = height;
  picture->refCount = 1;
  picture->planeY = picture->block;
  picture->planeCb = picture->block + planeSize;
  picture->planeCr = picture->block + 2 * planeSize;
  // A recycled spare keeps this pointer, so it returns to the same pool when released.
  picture->pool = pool;
  clearPlanes(*picture);
  return picture;
}

MPEG_PICTURE* pictureRetain(MPEG_PICTURE* picture) {
  if (picture != nullptr) ++picture->refCount;
  return picture;
}

void pictureRelease(MPEG_PICTURE* picture) {
  if (picture == nullptr || --picture->refCount > 0) return;
  MPEG_PICTURE_POOL* pool = picture->pool;
  // A picture is freed when it has no pool or its pool is full.
  if (pool != nullptr && pool->count < MPEG_PICTURE_POOL::kCapacity) {
    pool->spare[pool->count++] = picture;
    return;
  }
  pictureFree(picture);
}

void poolFree(MPEG_PICTURE_POOL& pool) {
  // Only the spares are freed; pictures still referenced stay alive.
  for (int i = 0; i < pool.count; ++i) pictureFree(pool.spare[i]);
  pool.count = 0;
}

}  // namespace reelpack
