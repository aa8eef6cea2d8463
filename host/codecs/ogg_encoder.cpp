/*
 * Encodes 16-bit PCM to Ogg Vorbis with libvorbis. VorbisEncoding owns the libvorbis and Ogg
 * state: Start writes the three header packets, and each Feed turns samples into blocks, packets
 * and pages that go straight to the write callback. OggEncodeProcessStream pulls the input in
 * fixed blocks of 1024 frames, checks the stop callback before each read, and ends with a
 * zero-frame Feed that closes the stream. GetOggEncodeProcessMemory runs the same path with
 * callbacks over memory and copies the collected file into a LocalAlloc block.
 */
#include <vorbis/vorbisenc.h>

#include <cstring>
#include <vector>

#include "host/codecs/ogg_encode_api.h"
#include "host/memory/memory_api.h"

namespace {

// Equal input gives equal files.
constexpr int kStreamSerial = 0x52454C31;
// Frames per read; for stereo that is 1024 x 2 x 2 = 4096 bytes.
constexpr int kBlockFrames = 1024;

class VorbisEncoding {
 public:
  // The open flags make sure only state that was set up is cleared; info and comment are always
  // set up by the constructor.
  ~VorbisEncoding() {
    if (m_streamOpen) ogg_stream_clear(&m_stream);
    if (m_blockOpen) vorbis_block_clear(&m_block);
    if (m_dspOpen) vorbis_dsp_clear(&m_dsp);
    vorbis_comment_clear(&m_comment);
    vorbis_info_clear(&m_info);
  }
  VorbisEncoding(const VorbisEncoding&) = delete;
  VorbisEncoding& operator=(const VorbisEncoding&) = delete;

  explicit VorbisEncoding(const OggEncodeStreams& streams) : m_streams(streams) {
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comment);
  }
  // The setup order matters: encoder settings, analysis state, block, then Ogg stream. A failure
  // at any step leaves its flag false for the destructor. False also when writing the header pages
  // failed.
  bool Start(int channels, long rate, float quality) {
    if (vorbis_encode_init_vbr(&m_info, channels, rate, quality) != 0) return false;
    m_dspOpen = vorbis_analysis_init(&m_dsp, &m_info) == 0;
    if (!m_dspOpen) return false;
    m_blockOpen = vorbis_block_init(&m_dsp, &m_block) == 0;
    // Skipped when the block failed, so a stream is never set up without a block.
    m_streamOpen = m_blockOpen && ogg_stream_init(&m_stream, kStreamSerial) == 0;
    if (!m_streamOpen) return false;
    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&m_dsp, &m_comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&m_stream, &identification);
    ogg_stream_packetin(&m_stream, &comments);
    ogg_stream_packetin(&m_stream, &codebooks);
    // The headers end a page of their own, as players expect.
    ogg_page page;
    while (ogg_stream_flush(&m_stream, &page) != 0) Append(page);
    return !m_writeFailed;
  }

  // frames 0 marks the end of the input. False once a write has failed.
  bool Feed(const std::int16_t* pcm, int frames, int channels) {
    if (frames > 0) {
      float** buffer = vorbis_analysis_buffer(&m_dsp, frames);
      for (int i = 0; i < frames; ++i) {
        // Interleaved samples become planar floats; dividing by 32768 maps, for example, 16384 to
        // 0.5 and -32768 to -1.0.
        for (int c = 0; c < channels; ++c) buffer[c][i] = pcm[i * channels + c] / 32768.0f;
      }
    }
    // With frames 0 this tells libvorbis the input has ended, which later marks the last packet
    // and so ends the stream.
    vorbis_analysis_wrote(&m_dsp, frames);
    Drain();
    return !m_writeFailed;
  }

 private:
  // Page output only releases full pages; once the stream has ended, the flush forces out the last
  // partial page.
  void Drain() {
    while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
      vorbis_analysis(&m_block, nullptr);
      vorbis_bitrate_addblock(&m_block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&m_dsp, &packet) == 1) {
        ogg_stream_packetin(&m_stream, &packet);
        ogg_page page;
        while (ogg_stream_pageout(&m_stream, &page) != 0) Append(page);
      }
    }
    ogg_page page;
    if (ogg_stream_eos(&m_stream)) {
      while (ogg_stream_flush(&m_stream, &page) != 0) Append(page);
    }
  }

  void Append(const ogg_page& page) {
    // After one failure the short-circuit skips every later write; the header is written before
    // the body of each page.
    m_writeFailed = m_writeFailed ||
                    !m_streams.write(m_streams.context, page.header, static_cast<DWORD>(page.header_len)) ||
                    !m_streams.write(m_streams.context, page.body, static_cast<DWORD>(page.body_len));
  }

  OggEncodeStreams m_streams;
  bool m_writeFailed = false;
  vorbis_info m_info;
  vorbis_comment m_comment;
  vorbis_dsp_state m_dsp{};
  vorbis_block m_block{};
  ogg_stream_state m_stream{};
  bool m_dspOpen = false;
  bool m_blockOpen = false;
  bool m_streamOpen = false;
};

// The block alignment is not checked; frame size is taken from the channel count alone.
bool IsEncodablePcm(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_PCM && format.wBitsPerSample == 16 &&
         (format.nChannels == 1 || format.nChannels == 2) && format.nSamplesPerSec >= 8000 &&
         format.nSamplesPerSec <= 96000;
}

}  // namespace

BOOL OggEncodeProcessStream(float quality, const WAVEFORMATEX* format, const OggEncodeStreams& streams) {
  if (format == nullptr || !IsEncodablePcm(*format) || streams.read == nullptr || streams.write == nullptr ||
      !(quality >= -0.1f) || !(quality <= 1.0f)) {
    return FALSE;
  }
  const int channels = format->nChannels;
  VorbisEncoding encoding(streams);
  if (!encoding.Start(channels, static_cast<long>(format->nSamplesPerSec), quality)) return FALSE;
  // Blocks of a fixed length whatever the reads give: equal input, equal file.
  std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockFrames) * static_cast<std::size_t>(channels));
  const DWORD blockBytes = static_cast<DWORD>(block.size() * sizeof(std::int16_t));
  const DWORD frameBytes = 2u * static_cast<unsigned>(channels);
  for (;;) {
    if (streams.stop && streams.stop(streams.context)) return FALSE;
    const DWORD got = streams.read(streams.context, block.data(), blockBytes);
    const int frames = static_cast<int>(got / frameBytes);
    if (frames > 0 && !encoding.Feed(block.data(), frames, channels)) return FALSE;
    // A short read ends the input; a trailing partial frame is dropped. For mono, a read of 1001
    // of 2048 bytes feeds 500 frames and stops. A read filling the block exactly is followed by
    // one more read that returns 0.
    if (got < blockBytes) break;
  }
  return encoding.Feed(nullptr, 0, channels) ? TRUE : FALSE;
}

namespace {

// Whole PCM in memory to a whole file in memory.
struct MemoryEncoding {
  const std::uint8_t* pcm;
  DWORD size;
  DWORD at = 0;
  std::vector<unsigned char> file;
  OggStopCheck stop;
  void* stopContext;
};

DWORD ReadMemory(void* context, void* buffer, DWORD bytes) {
  auto* memory = static_cast<MemoryEncoding*>(context);
  // Copies the smaller of what remains and what was asked, so the end of the PCM gives a short
  // read.
  const DWORD count = memory->size - memory->at < bytes ? memory->size - memory->at : bytes;
  if (count > 0) std::memcpy(buffer, memory->pcm + memory->at, count);
  memory->at += count;
  return count;
}

BOOL WriteMemory(void* context, const void* data, DWORD bytes) {
  auto* memory = static_cast<MemoryEncoding*>(context);
  const auto* from = static_cast<const unsigned char*>(data);
  memory->file.insert(memory->file.end(), from, from + bytes);
  // Appending to memory cannot fail here, so the encoding only ends early through a stop.
  return TRUE;
}

bool StopMemory(void* context) {
  const auto* memory = static_cast<const MemoryEncoding*>(context);
  return memory->stop && memory->stop(memory->stopContext);
}

}  // namespace

void* GetOggEncodeProcessMemory(float quality, const WAVEFORMATEX* format, const void* pcm, DWORD* size,
                                OggStopCheck stop, void* stopContext) {
  if (size == nullptr) return nullptr;
  const DWORD bytes = *size;
  *size = 0;
  // Null PCM is allowed with zero bytes, which still encodes a file holding only the headers.
  if (pcm == nullptr && bytes > 0) return nullptr;
  MemoryEncoding memory{static_cast<const std::uint8_t*>(pcm), bytes, 0, {}, stop, stopContext};
  if (!OggEncodeProcessStream(quality, format, {&ReadMemory, &WriteMemory, &StopMemory, &memory})) return nullptr;
  void* block = LocalAlloc(LMEM_FIXED, memory.file.size());
  if (block == nullptr) return nullptr;
  std::memcpy(block, memory.file.data(), memory.file.size());
  *size = static_cast<DWORD>(memory.file.size());
  return block;
}
