/*
 * Decodes an MP3 held in memory, or in a byte range of a file, into 16-bit PCM through the plug-in
 * table. Opening skips the ID3 tags, creates the decoder from the first frame header and fills the
 * wave format from words of the decoder handle. ReadPcm then predecodes and decodes frame after
 * frame from readOffset_, carrying surplus PCM in leftover_ to the next call. File bytes come
 * through DataAt's chunk cache, and any read failure or truncation is recorded in fault_ and ends
 * the sound. Unmap and Remap close and reopen the file around a suspension, during which ReadPcm
 * returns silence.
 */
#include "engine/sound/mp3_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/runtime/file_helpers.h"
#include "engine/sound/decoder_plugins.h"
#include "host/files/file_api.h"

namespace {

constexpr std::uint32_t kId3v1Bytes = 128;
constexpr std::uint32_t kId3v2HeaderBytes = 10;

// Reads a 32-bit word of the decoder handle by index; channels, sample rate and frame length are
// read this way.
std::uint32_t HandleWord(void* decoder, int index) { return static_cast<const std::uint32_t*>(decoder)[index]; }

}  // namespace

CMp3Stream::~CMp3Stream() { Close(); }

const std::uint8_t* CMp3Stream::DataAt(std::uint32_t offset, std::uint32_t count) {
  if (!fromFile_) return data_ + offset;
  // A request lying wholly inside the cached chunk is served from it. Testing offset >=
  // chunkStart_ first keeps the subtraction from wrapping.
  if (offset >= chunkStart_ && offset - chunkStart_ + count <= chunkFill_) return chunk_ + (offset - chunkStart_);
  // Once a fault is noted nothing more is read for this open.
  if (file_ == nullptr || fault_.happened) return nullptr;
  // Reads at least count bytes and otherwise a full chunk, clipped at fileEnd_: with count 4 and
  // 100 bytes left it reads min(kFileChunkBytes, 100).
  const std::uint32_t wanted = std::max(count, std::min(kFileChunkBytes, fileEnd_ - offset));
  LONG high = 0;
  DWORD got = 0;
  SetFilePointer(file_, static_cast<LONG>(offset), &high, FILE_BEGIN);
  const bool read = GetLastError() == ERROR_SUCCESS && ReadFile(file_, chunk_, wanted, &got, nullptr);
  // The chunk records the bytes actually read, even when the read fails or falls short.
  chunkStart_ = offset;
  chunkFill_ = got;
  if (!read) {
    NoteFault(offset + got, GetLastError());
    return nullptr;
  }
  // Short of what was there when the sound began: the file was cut.
  if (got < count) {
    NoteFault(offset + got, 0);
    return nullptr;
  }
  return chunk_;
}

void CMp3Stream::NoteFault(std::uint32_t offset, DWORD error) {
  fault_.happened = true;
  fault_.offset = offset;
  fault_.sizeAtOpen = fileEnd_;
  fault_.error = error;
  // The current size is kept beside the size at open, so a file that shrank can be told from one
  // that failed; it is 0 when the size cannot be had.
  const DWORD size = file_ != nullptr ? GetFileSize(file_, nullptr) : INVALID_FILE_SIZE;
  fault_.sizeNow = size == INVALID_FILE_SIZE ? 0 : size;
}

bool CMp3Stream::SkipTags(std::uint32_t offset, std::uint32_t size) {
  if (size >= kId3v1Bytes) {
    // An ID3v1 tag is the last 128 bytes and starts with "TAG"; only those three bytes are
    // checked.
    const std::uint8_t* tag = DataAt(offset + size - kId3v1Bytes, 3);
    if (tag == nullptr) return false;
    if (std::memcmp(tag, "TAG", 3) == 0) size -= kId3v1Bytes;
  }
  startOffset_ = offset;
  endOffset_ = offset + size;
  if (size >= kId3v2HeaderBytes) {
    const std::uint8_t* data = DataAt(offset, kId3v2HeaderBytes);
    if (data == nullptr) return false;
    if (std::memcmp(data, "ID3", 3) == 0) {
      // The tag size is syncsafe, seven bits from each of bytes 6 to 9. The bytes 00 00 02 01 give
      // 2*128+1 = 257 bytes after the 10-byte header.
      const std::uint32_t tagBytes =
          (data[6] & 0x7Fu) << 21 | (data[7] & 0x7Fu) << 14 | (data[8] & 0x7Fu) << 7 | (data[9] & 0x7Fu);
      if (tagBytes + kId3v2HeaderBytes > size) return false;
      startOffset_ = offset + kId3v2HeaderBytes + tagBytes;
    }
  }
  // The first frame header must lie inside the data.
  return endOffset_ - startOffset_ >= 4;
}

int CMp3Stream::CreateDecoder() {
  const std::uint8_t* header = DataAt(startOffset_, 4);
  // A failed header read or a null handle goes to Fail, which also closes the file.
  decoder_ = header != nullptr ? gMp3Plugin.create(header) : nullptr;
  if (decoder_ == nullptr) return Fail();
  leftoverRead_ = leftoverFill_ = 0;
  const std::uint32_t channels = HandleWord(decoder_, kMp3WordChannels) & 0xFFFF;
  const std::uint32_t rate = HandleWord(decoder_, kMp3WordSampleRate);
  format_.wFormatTag = WAVE_FORMAT_PCM;
  format_.nChannels = static_cast<WORD>(channels);
  format_.nSamplesPerSec = rate;
  // Each block holds a 2-byte sample per channel: stereo at 44100 Hz gives nBlockAlign 4 and
  // 176400 bytes a second.
  format_.nBlockAlign = static_cast<WORD>(channels * 2);
  format_.nAvgBytesPerSec = format_.nBlockAlign * rate;
  format_.wBitsPerSample = 16;
  format_.cbSize = 0;
  bytesPerSecond_ = format_.nAvgBytesPerSec;
  readOffset_ = startOffset_;
  // Set so that the first end of data in a looping read restarts the sound instead of ending it.
  producedSinceRestart_ = true;
  return 0;
}

int CMp3Stream::Fail() {
  if (decoder_ != nullptr) gMp3Plugin.destroy(decoder_);
  decoder_ = nullptr;
  CloseDataFile();
  data_ = nullptr;
  format_ = {};
  ended_ = 1;
  return 1;
}

int CMp3Stream::OpenMemory(const std::uint8_t* data, std::uint32_t size) {
  // Close runs first, so reopening releases the previous decoder and file before the state is
  // reset.
  Close();
  ended_ = 0;
  format_ = {};
  fault_ = {};
  path_.clear();
  fromFile_ = false;
  data_ = data;
  // size only sets endOffset_, which then limits every frame read in ReadPcm.
  if (!Mp3PluginReady() || data == nullptr || !SkipTags(0, size)) return Fail();
  return CreateDecoder();
}

int CMp3Stream::OpenFile(const std::string& path, std::uint32_t offset, std::uint32_t size) {
  Close();
  ended_ = 0;
  format_ = {};
  fault_ = {};
  path_ = path;
  fromFile_ = true;
  if (!Mp3PluginReady() || !OpenDataFile()) return Fail();
  const DWORD fileSize = GetFileSize(file_, nullptr);
  if (fileSize == INVALID_FILE_SIZE || offset > fileSize) return Fail();
  const std::uint32_t available = fileSize - offset;
  // A size of 0, or one past the file's end, means up to the end: a 1000-byte file at offset 200
  // gives 800 bytes and a fileEnd_ of 1000.
  if (size == 0 || size > available) size = available;
  fileEnd_ = offset + size;
  if (!SkipTags(offset, size)) return Fail();
  return CreateDecoder();
}

bool CMp3Stream::OpenDataFile() {
  const WCHAR* wide = AnsiToWideStatic(path_.c_str());
  file_ = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
  // An invalid handle is stored as null, so every check compares with null.
  if (file_ == INVALID_HANDLE_VALUE) file_ = nullptr;
  // What was read before stays valid; anything newer is read afresh.
  chunkStart_ = chunkFill_ = 0;
  return file_ != nullptr;
}

void CMp3Stream::CloseDataFile() {
  if (file_ != nullptr) CloseHandle(file_);
  file_ = nullptr;
  chunkStart_ = chunkFill_ = 0;
}

std::uint32_t CMp3Stream::ReadPcm(std::uint8_t* out, std::uint32_t bytes, int loop) {
  if (suspended_) {
    // Zero samples stand for silence in 16-bit PCM, so the mixer keeps being fed while the file is
    // closed.
    std::memset(out, 0, bytes);
    return bytes;
  }
  const std::uint32_t kept = leftoverFill_ - leftoverRead_;
  if (kept >= bytes) {
    std::memcpy(out, leftover_ + leftoverRead_, bytes);
    leftoverRead_ += bytes;
    return bytes;
  }
  std::memcpy(out, leftover_ + leftoverRead_, kept);
  leftoverRead_ = leftoverFill_ = 0;
  std::uint32_t got = kept;
  // Without a decoder or a source, the stream ends once the leftover bytes are delivered.
  if (decoder_ == nullptr || (fromFile_ ? file_ == nullptr : data_ == nullptr)) {
    ended_ = 1;
    return got;
  }
  const std::uint32_t blockAlign = format_.nBlockAlign;
  while (got < bytes && !ended_) {
    std::uint32_t frames = 0;
    const std::uint32_t remaining = readOffset_ < endOffset_ ? endOffset_ - readOffset_ : 0;
    const std::uint8_t* header = remaining >= 4 ? DataAt(readOffset_, 4) : nullptr;
    if (header != nullptr && gMp3Plugin.predecode(decoder_, header) == 0) {
      // The frame length from the handle is capped by the bytes left and by kMp3MaxFrameBytes, so
      // the copy fits inputFrame_.
      const std::uint32_t n = std::min({HandleWord(decoder_, kMp3WordFrameBytes), remaining, kMp3MaxFrameBytes});
      if (const std::uint8_t* frame = DataAt(readOffset_, n)) {
        std::memcpy(inputFrame_, frame, n);
        frames = static_cast<std::uint32_t>(std::max(gMp3Plugin.decode(decoder_, decodedFrame_, inputFrame_, n), 0));
      }
      // The offset advances even when the frame read failed; that failure has set fault_, which
      // ends the sound below.
      readOffset_ += n;
    }
    if (fault_.happened) {
      // The file changed or failed under the sound: it ends, looping or not.
      ended_ = 1;
      break;
    }
    if (frames == 0) {
      // The end of the data (or a frame that is not one).
      if (!loop || !producedSinceRestart_) {
        ended_ = 1;
        break;
      }
      // The restart goes to startOffset_, past the ID3v2 tag. Clearing the flag makes data that
      // decodes nothing end on its next pass instead of looping forever.
      readOffset_ = startOffset_;
      producedSinceRestart_ = false;
      continue;
    }
    producedSinceRestart_ = true;
    const std::uint32_t pcm = std::min(frames * blockAlign, kMp3MaxFramePcmBytes);
    // The whole frame is copied even when it runs past bytes, so out needs room for up to
    // kMp3MaxFramePcmBytes beyond bytes; the excess moves to leftover_ below.
    std::memcpy(out + got, decodedFrame_, pcm);
    got += pcm;
    if (got > bytes) {
      leftoverFill_ = got - bytes;
      std::memcpy(leftover_, out + bytes, leftoverFill_);
      got = bytes;
    }
  }
  return got;
}

void CMp3Stream::Close() {
  // With nothing open the stream returns at once and ended_ keeps its value.
  if (decoder_ == nullptr && !fromFile_) return;
  if (decoder_ != nullptr) gMp3Plugin.destroy(decoder_);
  decoder_ = nullptr;
  CloseDataFile();
  data_ = nullptr;
  ended_ = 0;
}

void CMp3Stream::Unmap() {
  // Repeated calls do nothing. Memory data stays in place; only a file is closed.
  if (suspended_) return;
  suspended_ = 1;
  if (fromFile_) CloseDataFile();
}

void CMp3Stream::Remap() {
  if (!suspended_) return;
  suspended_ = 0;
  // A file that cannot be opened again ends the sound, with the reason.
  if (fromFile_ && decoder_ != nullptr && !OpenDataFile()) {
    NoteFault(readOffset_, GetLastError());
    ended_ = 1;
  }
}
