/*
 * Writes the movie through a Win32 file handle in a fixed order: Create opens the temporary file,
 * Begin writes a header block that does not yet describe a movie, Append adds each record and
 * keeps its size, and Finish rewrites the block at offset 0 with the real index. Discard, and the
 * destructor through it, close and delete a file that Finish has not completed.
 */
#include "converter/job/movie_file_writer.h"

#include <algorithm>
#include <limits>

#include "converter/base/file_helpers.h"
#include "host/files/file_api.h"

namespace reelpack {
namespace {

// Byte offsets of the words in the header block that Begin overwrites.
constexpr std::size_t kStoredWidthAt = 0x14;
constexpr std::size_t kStoredHeightAt = 0x18;
constexpr std::size_t kFileBytesAt = 0x20;

// Little-endian: 0x01020304 is stored as 04 03 02 01.
void PutLe32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

CMovieFileWriter::~CMovieFileWriter() { Discard(); }

bool CMovieFileWriter::Create(const std::string& path) {
  Discard();
  path_ = path;
  file_ = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file_ != INVALID_HANDLE_VALUE) return true;
  // A null file_ marks no open file, which Discard and Finish check before using the handle.
  file_ = nullptr;
  return false;
}

bool CMovieFileWriter::Begin(const Rzm2Header& header) {
  // Until the end the block holds no size and no index, so a cut file
  // never passes for a movie.
  std::vector<std::uint8_t> block = BuildRzm2IndexBlock(header, std::vector<std::uint32_t>(header.frameCount, 0));
  // Everything after the header bytes is zeroed, including the index entries built from zero
  // sizes.
  std::fill(block.begin() + static_cast<std::ptrdiff_t>(kRzm2HeaderBytes), block.end(), 0);
  // Plain output width and height: the turned frame's sides the other way.
  PutLe32(block.data() + kStoredWidthAt, header.storedHeight);
  PutLe32(block.data() + kStoredHeightAt, header.storedWidth);
  PutLe32(block.data() + kFileBytesAt, 0);
  blockBytes_ = block.size();
  recordBytes_ = 0;
  sizes_.clear();
  return WriteAll(block.data(), block.size());
}

bool CMovieFileWriter::Fits(std::uint32_t recordBytes) const {
  // Summed in 64 bits, so a total just past 4 GiB is refused rather than wrapping round.
  return blockBytes_ + recordBytes_ + recordBytes <= std::numeric_limits<std::uint32_t>::max();
}

bool CMovieFileWriter::Append(const std::vector<std::uint8_t>& record) {
  if (!Fits(static_cast<std::uint32_t>(record.size())) || !WriteAll(record.data(), record.size())) return false;
  sizes_.push_back(static_cast<std::uint32_t>(record.size()));
  recordBytes_ += record.size();
  return true;
}

bool CMovieFileWriter::Finish(const Rzm2Header& header) {
  // Finish completes the file only when exactly one record per header frame was appended.
  if (file_ == nullptr || sizes_.size() != header.frameCount) return false;
  const std::vector<std::uint8_t> block = BuildRzm2IndexBlock(header, sizes_);
  // Offset 0 from FILE_BEGIN returns the new low position 0 on success.
  const bool written = SetFilePointer(file_, 0, nullptr, FILE_BEGIN) == 0 && WriteAll(block.data(), block.size()) &&
                       FlushFileBuffers(file_);
  const bool closed = CloseHandle(file_);
  file_ = nullptr;
  if (written && closed) return true;
  // The error is saved before DeleteFileW, which may set its own, so the caller reads the cause of
  // the failed write or close.
  const DWORD why = GetLastError();
  DeleteFileW(WidePath(path_.c_str()).c_str());
  SetLastError(why);
  return false;
}

void CMovieFileWriter::Discard() {
  if (file_ == nullptr) return;
  CloseHandle(file_);
  file_ = nullptr;
  DeleteFileW(WidePath(path_.c_str()).c_str());
}

bool CMovieFileWriter::WriteAll(const void* data, std::uint64_t size) {
  // WriteFile takes a DWORD count; a short write also counts as a failure.
  if (size > std::numeric_limits<DWORD>::max()) return false;
  DWORD written = 0;
  return WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

}  // namespace reelpack
