/*
 * Wraps the Ogg plug-in's decoder for one sound. The constructor creates the decoder, and each
 * Open hands it the input and then Restart clears the leftover and end state. ReadPcm serves bytes
 * from the leftover first, then has the decoder write straight into the caller's buffer, keeping
 * any surplus beyond the request for the next read. At the decoder's end it replays when looping
 * and PCM came since the last replay; otherwise it ends. GetFormat copies the plug-in's format
 * record field by field, and Suspend and Resume forward only when the plug-in provides them.
 */
#include "engine/sound/ogg_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/sound/decoder_plugins.h"

COggStream::COggStream() {
  if (OggPluginReady()) decoder_ = gOggPlugin.create(this);
  ended_ = decoder_ == nullptr ? 1 : 0;
}

COggStream::~COggStream() { Free(); }

void COggStream::Free() {
  // Nulling the decoder makes a second Free do nothing, as when the channel's destructor frees and
  // the stream's destructor then frees again.
  if (decoder_ != nullptr && gOggPlugin.free != nullptr) gOggPlugin.free(decoder_);
  decoder_ = nullptr;
}

void COggStream::Restart() {
  // Clearing producedSinceReplay_ lets a looping sound whose first pass decodes nothing end
  // instead of replaying.
  ended_ = decoder_ == nullptr ? 1 : 0;
  leftoverRead_ = leftoverFill_ = 0;
  endOfStream_ = 0;
  producedSinceReplay_ = false;
}

int COggStream::OpenMemory(const std::uint8_t* data, std::uint32_t size) {
  if (decoder_ != nullptr) gOggPlugin.inputMemory(decoder_, data, size, 0);
  Restart();
  return 0;
}

int COggStream::OpenFile(const std::string& path, int a, int b) {
  path_ = path;
  if (decoder_ != nullptr) gOggPlugin.inputFileOpen(decoder_, path_.c_str(), a, b);
  Restart();
  return 0;
}

WAVEFORMATEX COggStream::GetFormat() const {
  WAVEFORMATEX format{};
  const auto* record = decoder_ ? static_cast<const std::uint8_t*>(gOggPlugin.pcmFormat(decoder_)) : nullptr;
  if (record == nullptr) return format;
  // The plug-in's record has the platform's layout; read its fields by offset.
  std::memcpy(&format.wFormatTag, record, 2);
  std::memcpy(&format.nChannels, record + 2, 2);
  std::memcpy(&format.nSamplesPerSec, record + 4, 4);
  std::memcpy(&format.wBitsPerSample, record + 14, 2);
  // Block alignment and byte rate are worked out rather than read from the record: 2 channels of
  // 16 bits give 4, and at 44,100 Hz that gives 176,400 bytes a second.
  format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  return format;
}

std::uint32_t COggStream::ReadPcm(std::uint8_t* out, std::uint32_t bytes, int loop) {
  std::uint32_t got = 0;
  for (;;) {
    // Leftover goes out first: with 100 bytes kept and 60 wanted, 60 are copied and leftoverRead_
    // stops at 60, leaving 40.
    const std::uint32_t kept = leftoverFill_ - leftoverRead_;
    const std::uint32_t wanted = bytes - got;
    if (kept >= wanted) {
      std::memcpy(out + got, leftover_ + leftoverRead_, wanted);
      leftoverRead_ += wanted;
      return bytes;
    }
    std::memcpy(out + got, leftover_ + leftoverRead_, kept);
    got += kept;
    leftoverRead_ = leftoverFill_ = 0;
    // The end shows only once the leftover is drained, so this returns the short count with ended_
    // set.
    if (endOfStream_ || decoder_ == nullptr) {
      ended_ = 1;
      return got;
    }
    while (got < bytes && !endOfStream_) {
      const int written = gOggPlugin.processFrame(decoder_, out + got, bytes - got, loop);
      // A surplus larger than the leftover is cut off rather than overrun it.
      std::uint32_t n = static_cast<std::uint32_t>(std::max(written, 0));
      // With 4,000 bytes wanted and a 4,608-byte frame reported, 608 bytes go to the leftover.
      n = std::min(n, bytes - got + kLeftoverBytes);
      if (n > 0) producedSinceReplay_ = true;
      got += n;
      if (got > bytes) {
        leftoverFill_ = got - bytes;
        std::memcpy(leftover_, out + bytes, leftoverFill_);
        got = bytes;
      }
      if (gOggPlugin.eof(decoder_) != 0) {
        // A pass that yielded nothing, the first one included, would only
        // yield nothing again: the stream ends instead of replaying for ever.
        if (loop && producedSinceReplay_) {
          gOggPlugin.replay(decoder_);
          producedSinceReplay_ = false;
        } else {
          endOfStream_ = 1;
        }
      } else if (n == 0) {
        endOfStream_ = 1;
      }
    }
    // A short count means endOfStream_ is set and the leftover is empty, so the next pass marks
    // the stream ended and returns what it has.
    if (got == bytes) return got;
  }
}

void COggStream::Suspend() {
  if (decoder_ != nullptr && gOggPlugin.suspend != nullptr) gOggPlugin.suspend(decoder_);
}

void COggStream::Resume() {
  if (decoder_ != nullptr && gOggPlugin.resume != nullptr) gOggPlugin.resume(decoder_);
}
