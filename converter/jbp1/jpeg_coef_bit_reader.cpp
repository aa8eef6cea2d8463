/*
 * Implements the byte window, marker search and bit buffer. Fill places each unstuffed byte below
 * the bits not yet taken and stops at a marker, handing its bytes back.
 */
#include "converter/jbp1/jpeg_coef_bit_reader.h"

#include <cstring>

#include "jpeglib/base/jpeg_marker_codes.h"

namespace reelpack {

void CJpegBitReader::Open(CByteSource& source) {
  source_ = &source;
  std::memset(buffer_, 0, sizeof buffer_);
  cursor_ = end_ = kHistoryBytes;
  ranPastData_ = false;
  Refill();
}

bool CJpegBitReader::Refill() {
  // Copies the four bytes before the cursor to the front, so PushBack can step back across the
  // refill.
  std::memmove(buffer_, buffer_ + cursor_ - kHistoryBytes, kHistoryBytes);
  cursor_ = kHistoryBytes;
  end_ = kHistoryBytes + source_->Read(buffer_ + kHistoryBytes, kWindowBytes);
  return end_ != cursor_;
}

int CJpegBitReader::NextMarker() {
  for (;;) {
    int byte = ReadByte();
    if (byte < 0) return 0;
    if (byte != 0xFF) continue;
    byte = ReadByte();
    if (byte < 0) return 0;
    if (byte != 0) return byte;
  }
}

int CJpegBitReader::ReadRestartMarker() {
  const int marker = NextMarker();
  if (jpegIsRestartMarker(marker)) return marker;
  // Any other marker is given back, 0xFF and its code, for the next marker search.
  if (marker != 0) PushBack(2);
  return 0;
}

void CJpegBitReader::SetBitMode(bool) {
  bits_ = ~std::uint64_t{0};
  bitCount_ = 0;
  dataEnded_ = false;
}

void CJpegBitReader::Fill() {
  while (bitCount_ <= 56 && !dataEnded_) {
    int byte = ReadByte();
    if (byte < 0) {
      dataEnded_ = true;
      return;
    }
    if (byte == 0xFF) {
      const int next = ReadByte();
      if (next != 0) {
        // A marker (or the end): give its bytes back for the marker search.
        PushBack(next < 0 ? 1 : 2);
        dataEnded_ = true;
        return;
      }
    }
    const int shift = 56 - bitCount_;
    // Example: with 8 bits held, the byte goes to bits 48 to 55, replacing the 1-bits there.
    bits_ = (bits_ & ~(std::uint64_t{0xFF} << shift)) | std::uint64_t(byte) << shift;
    bitCount_ += 8;
  }
}

}  // namespace reelpack
