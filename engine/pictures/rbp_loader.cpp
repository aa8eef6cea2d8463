/*
 * Loads .rbp pictures into CImage. A name is first given the .rbp extension, and the file comes
 * either loose from a folder path ending in a backslash or from an archive entry. DecodeRbpImage
 * then turns the header and the kind's data into pixel, alpha or palette planes. Archive reads can
 * land in the shared gPictureReadBuffer, which is never freed and is overwritten by the next read,
 * so a picture that keeps its file bytes copies them out first. Each failure records a short
 * reason in loadFailure through Failed.
 */
#include "engine/pictures/rbp_loader.h"

#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "common/sjis_string.h"
#include "engine/archive/archive_reader.h"
#include "engine/pictures/rbp_format.h"
#include "engine/pictures/rbp_jbp.h"
#include "engine/runtime/file_helpers.h"
#include "host/memory/memory_api.h"

// Receives archive reads when the reader reports them as shared; its contents last only until the
// next read.
alignas(4) std::uint8_t gPictureReadBuffer[kPictureReadBufferSize];

namespace {

constexpr const char* kOutOfMemory = "memory ran out";
constexpr char kRbpExtension[] = ".rbp";
// Four characters, without the terminator.
constexpr std::size_t kRbpExtensionLength = sizeof(kRbpExtension) - 1;

// True only when the last backslash is the final character; a path with no backslash is treated as
// an archive.
bool EndsWithBackslash(const char* path) {
  const char* last = StrFindLast(path, '\\');
  return last != nullptr && last[1] == '\0';
}

// Bytes the kind's data needs from the start of the file, 0 for a kind with
// no data of its own.
std::uint64_t RequiredFileSize(const RbpHeader& header) {
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const std::uint64_t offset = header.dataOffset;
  // Example: kind 13 at 100 x 50 with data offset 36 needs 36 + 10000 bytes. Sums are 64-bit so a
  // large offset or length cannot wrap past the size check. Kind 80 ignores the data offset.
  switch (header.kind) {
    case kRbpKindRgb565Alpha: return offset + pixels * 3;
    case kRbpKindRgb565: return offset + pixels * 2;
    case kRbpKindGrey: return offset + pixels;
    case kRbpKindPalette: return kRbpIndexOffset + pixels;
    case kRbpKindJbp: return offset + header.recordLength;
    case kRbpKindJbpAlpha: return offset + header.recordLength + header.packedAlphaLength;
    default: return 0;
  }
}

// Kinds outside these six load as header only, with size and design size but no planes.
bool IsKnownKind(std::uint32_t kind) {
  switch (kind) {
    case kRbpKindRgb565Alpha:
    case kRbpKindRgb565:
    case kRbpKindJbp:
    case kRbpKindJbpAlpha:
    case kRbpKindPalette:
    case kRbpKindGrey: return true;
    default: return false;
  }
}

}  // namespace

// Examples: "title.png" becomes "title.rbp", "bg" becomes "bg.rbp", and "Face.RBP" is kept as is.
// Returns 0 with out empty when the result and its terminator would not fit kPictureNameSize.
int NormalisePictureName(const char* name, char (&out)[kPictureNameSize]) {
  out[0] = '\0';
  if (name == nullptr) return 0;
  const std::size_t length = StrLength(name);
  const char* dot = StrFindLast(name, '.');
  const bool keep = dot != nullptr && StrEqualNoCase(dot, kRbpExtension);
  const std::size_t baseLength = keep || dot == nullptr ? length : static_cast<std::size_t>(dot - name);
  const std::size_t total = keep ? length : baseLength + kRbpExtensionLength;
  if (total >= kPictureNameSize) return 0;
  std::memcpy(out, name, baseLength);
  if (keep) {
    out[baseLength] = '\0';
  } else {
    std::memcpy(out + baseLength, kRbpExtension, kRbpExtensionLength + 1);
  }
  return 1;
}

// outShared and outSize must not be null; both are reset first. A loose file is a fresh
// ReadWholeFile block that the caller frees with LocalFree. An archive read may return
// gPictureReadBuffer with *outShared set, and that buffer must not be freed.
std::uint8_t* ReadPictureFile(const char* folder, const char* name, CArchiveReader* archive, int* outShared,
                              std::uint32_t* outSize) {
  *outShared = 0;
  *outSize = 0;
  if (folder == nullptr || name == nullptr) return nullptr;
  if (EndsWithBackslash(folder)) {
    const std::string path = std::string(folder) + name;
    return static_cast<std::uint8_t*>(ReadWholeFile(path.c_str(), outSize, 0));
  }
  if (archive == nullptr) return nullptr;
  return static_cast<std::uint8_t*>(
      archive->ReadEntryInto(folder, name, outSize, gPictureReadBuffer, kPictureReadBufferSize, outShared));
}

// The name is checked before Free, so a name that is too long leaves the old picture untouched;
// any later failure has already freed it.
int CImage::LoadRbp(const char* pictureName, const char* folder, int parts, CArchiveReader* archive, int* outA,
                    int* outB) {
  char normalised[kPictureNameSize];
  if (!NormalisePictureName(pictureName, normalised)) return Failed("its name is too long");
  Free();
  loadFailure = nullptr;
  std::memcpy(name, normalised, kPictureNameSize);

  int shared = 0;
  std::uint32_t size = 0;
  std::uint8_t* file = ReadPictureFile(folder, normalised, archive, &shared, &size);
  if (file == nullptr) return Failed("it cannot be read");
  bool keepFile = false;
  // keepFile comes back true only when the palette kind has adopted the file block itself as
  // ownedBlock.
  const int loaded = DecodeRbpImage(file, size, shared, outA, outB, keepFile);
  if (!keepFile && !shared) LocalFree(file);
  if (!loaded) return 0;
  // flags is set only on success; a nonzero parts marks the picture as a parts sheet.
  flags = parts ? kPictureFlagPartsSheet : 0;
  return 1;
}

// why must outlive the picture, as string literals do; returning 0 lets callers write return
// Failed(...).
int CImage::Failed(const char* why) {
  loadFailure = why;
  return 0;
}

// Size, design size and the two handed-back words are stored before the kind is looked at. A
// header of unknown kind therefore still succeeds, with those values and no planes.
int CImage::DecodeRbpImage(std::uint8_t* file, std::uint32_t size, int shared, int* outA, int* outB, bool& keepFile) {
  RbpHeader header;
  if (!ReadRbpHeader(file, size, header)) return Failed("its header is damaged");
  width = header.width;
  height = header.height;
  designWidth = header.designWidth;
  designHeight = header.designHeight;
  if (outA != nullptr) *outA = header.handedBackA;
  if (outB != nullptr) *outB = header.handedBackB;
  if (!IsKnownKind(header.kind)) return 1;

  if (header.width == 0 || header.height == 0 || header.width > kRbpMaxSide || header.height > kRbpMaxSide) {
    return Failed("its size is out of range");
  }
  // Checked before any allocation, so a short file is never read past its end.
  if (RequiredFileSize(header) > size) return Failed("it is shorter than its header says");
  const std::size_t count = std::size_t{header.width} * header.height;
  const std::uint8_t* data = file + header.dataOffset;

  switch (header.kind) {
    case kRbpKindRgb565Alpha: {
      if (!AllocatePixels(count)) return Failed(kOutOfMemory);
      if (!AllocateAlpha(count)) {
        Free();
        return Failed(kOutOfMemory);
      }
      // Variant '1' keeps alpha as stored; other variants hold it at four times scale, so it is
      // shifted down to 0..63.
      const bool plainAlpha = header.variant == kRbpVariantPlainAlpha;
      std::uint16_t* out = GetPixels();
      for (std::size_t i = 0; i < count; ++i, data += 3) {
        out[i] = ReadLe16(data);
        alphaPlane[i] = plainAlpha ? data[2] : static_cast<std::uint8_t>(data[2] >> 2);
      }
      pixelKind = kPixelKindRgb565Alpha;
      return 1;
    }
    case kRbpKindRgb565: {
      if (!AllocatePixels(count)) return Failed(kOutOfMemory);
      std::uint16_t* out = GetPixels();
      for (std::size_t i = 0; i < count; ++i) out[i] = ReadLe16(data + 2 * i);
      pixelKind = kPixelKindRgb565;
      return 1;
    }
    case kRbpKindGrey: {
      if (!AllocatePixels(count)) return Failed(kOutOfMemory);
      std::uint16_t* out = GetPixels();
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t g = data[i];
        // Grey is spread over RGB565: the top 5 bits go to red, the top 6 to green and the top 5
        // to blue. For example, 0x80 gives 0x8410 and 0xFF gives 0xFFFF.
        out[i] = static_cast<std::uint16_t>(((g & 0xF8) << 8) | ((g & 0xFC) << 3) | (g >> 3));
      }
      pixelKind = kPixelKindRgb565;
      return 1;
    }
    case kRbpKindPalette: {
      // Palette and indexes are used in place inside the file block, which the picture then owns
      // through ownedBlock; keepFile stops LoadRbp from freeing it.
      std::uint8_t* image = file;
      if (shared) {
        // The shared buffer is overwritten by the next load.
        image = static_cast<std::uint8_t*>(LocalAlloc(LMEM_FIXED, size));
        if (image == nullptr) return Failed(kOutOfMemory);
        std::memcpy(image, file, size);
      }
      keepFile = !shared;
      ownedBlock = image;
      palette = image + kRbpPaletteOffset;
      pixels = image + kRbpIndexOffset;
      pixelKind = kPixelKindPalette;
      return 1;
    }
    case kRbpKindJbp:
    case kRbpKindJbpAlpha: {
      // The alpha plane is allocated before decoding, so a failed decode or unpack releases
      // everything with one Free.
      if (header.kind == kRbpKindJbpAlpha && !AllocateAlpha(count)) return Failed(kOutOfMemory);
      std::uint16_t* decoded = DecodeRbpJbpRecord(data, header.recordLength, header.width, header.height);
      if (decoded == nullptr) {
        Free();
        return Failed("its picture data does not decode");
      }
      // The decoded buffer becomes the picture's pixel plane.
      TakePixels(decoded);
      if (header.kind == kRbpKindJbp) {
        pixelKind = kPixelKindRgb565;
        return 1;
      }
      const std::uint8_t* packed = data + header.recordLength;
      // The unpack must yield exactly width x height bytes; the unpacked alpha is then shifted
      // right by 2.
      if (CArchiveReader::UnpackLzss(alphaPlane, packed, static_cast<std::uint32_t>(count), header.packedAlphaLength) !=
          count) {
        Free();
        return Failed("its alpha plane does not unpack");
      }
      for (std::size_t i = 0; i < count; ++i) alphaPlane[i] >>= 2;
      pixelKind = kPixelKindRgb565Alpha;
      return 1;
    }
    default: return 1;
  }
}
