#include "converter/audio/audio_decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "converter/audio/mpeg_audio_kind.h"
#include "converter/base/thread_ctrl.h"
#include "converter/mpeg/stream_start_probe.h"
#include "host/memory/memory_api.h"
#include "host/time/time_api.h"

namespace reelpack {

namespace {

constexpr std::size_t kStreamingWindow = 65536;
constexpr std::size_t kReadAllWindow = 4194304;
// Bytes kept at the end of a scan without a header: a sync word may start there.
constexpr std::size_t kPartialHeaderBytes = 3;
constexpr DWORD kDataWaitMs = 5;
// How far past a gap the frames are walked for one that carries a stamp.
constexpr std::int64_t kStampSearchFrames = 16;
// A stamp that puts more than this between two frames is itself damaged.
constexpr std::int64_t kLongestLossTicks = 60 * kSystemClockTicksPerSecond;

}  // namespace

CMpegAudioDecoder::CMpegAudioDecoder(const char* path, int mode, const StopCheck& stop)
    : m_stream(std::make_unique<CMpegAudioStream>(path, stop)),
      m_window(mode == 1 ? kReadAllWindow : kStreamingWindow),
      m_readAll(mode == 1),
      m_background(mode == 2) {
  InitializeCriticalSection(&m_lock);
  ClearSynthesisState(&m_synthesis);
  m_streamEnded = m_stream->IsEnded() != 0;
  if (m_readAll) {
    ReadAll();
  } else {
    Refill();
  }
  MpegAudioHeader header;
  CriticalSectionLock lock(&m_lock);
  // A stream of another kind may still hold chance sync words that parse as
  // Layer II: decoding them would give noise.
  m_unreadableKind = UnreadableSoundKind(m_buffer.data(), m_buffer.size(), m_streamEnded);
  if (!m_unreadableKind.empty()) return;
  if (FindLayer2Header(m_buffer.data(), m_buffer.size(), 0, &header) != m_buffer.size()) TakeFormat(header);
}

CMpegAudioDecoder::~CMpegAudioDecoder() {
  if (m_streaming) {
    m_streaming = false;
    CThreadCtrl control(this);
    control.Kill();
    control.Wait(INFINITE);
    control.CloseHandle();
  }
  m_stream->Close();
  DeleteCriticalSection(&m_lock);
}

void CMpegAudioDecoder::StartStreaming() {
  if (!m_background || m_streaming || m_streamEnded) return;
  m_streaming = true;
  try {
    CThreadCtrl(this).Start();
  } catch (const CCtrlFailed&) {
    // Without the thread, decoding refills the buffer itself.
    m_streaming = false;
  }
}

void CMpegAudioDecoder::ReadAll() {
  std::uint32_t copied = 0;
  while (!m_stream->Read(&m_buffer, &copied, 1)) {
  }
  m_streamEnded = true;
}

void CMpegAudioDecoder::Refill() {
  if (m_streamEnded) return;
  {
    CriticalSectionLock lock(&m_lock);
    if (m_buffer.size() - m_consumed >= m_window) return;
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_consumed));
    m_bufferAt += m_consumed;
    m_consumed = 0;
  }
  std::vector<std::uint8_t> payload;
  for (;;) {
    {
      CriticalSectionLock lock(&m_lock);
      if (m_buffer.size() >= 2 * m_window) return;
    }
    payload.clear();
    std::uint32_t copied = 0;
    const bool ended = m_stream->Read(&payload, &copied, 1) || m_stream->IsEnded();
    {
      CriticalSectionLock lock(&m_lock);
      m_buffer.insert(m_buffer.end(), payload.begin(), payload.end());
    }
    // Set only after the last payload is in, so a reader that sees the end
    // also sees every byte.
    if (ended) {
      m_streamEnded = true;
      return;
    }
  }
}

std::size_t CMpegAudioDecoder::LostPcmBytes(std::size_t position) const {
  const std::size_t frameAt = m_bufferAt + position;
  if (m_lastFrameBytes == 0 || frameAt <= m_lastFrameEnd) return 0;
  const std::vector<SOUND_PART> parts = StreamSettled() ? m_stream->SoundParts() : std::vector<SOUND_PART>{};
  for (const SOUND_PART& part : parts) {
    const auto partAt = static_cast<std::size_t>(part.firstSoundByte);
    if (partAt >= m_lastFrameEnd && partAt <= frameAt) return 0;
  }
  if (const std::optional<std::int64_t> samples = LostSamplesByStamps(position)) {
    return static_cast<std::size_t>(*samples) * m_format.nBlockAlign;
  }
  // Stray bytes shorter than half a frame held no sound.
  const std::size_t gap = frameAt - m_lastFrameEnd;
  return (gap + m_lastFrameBytes / 2) / m_lastFrameBytes * kLayer2FramePcmBytes;
}

std::optional<std::int64_t> CMpegAudioDecoder::LostSamplesByStamps(std::size_t position) const {
  if (!m_clockStamp || m_format.nSamplesPerSec == 0 || !StreamSettled()) return std::nullopt;
  // The frame after a gap may be no packet's first; the frames after it
  // follow back to back up to one that is.
  std::int64_t previousAt = m_stampFloor;
  for (std::int64_t framesBefore = 0; framesBefore < kStampSearchFrames; ++framesBefore) {
    MpegAudioHeader header;
    if (FindLayer2Header(m_buffer.data(), m_buffer.size(), position, &header) != position) return std::nullopt;
    const auto frameAt = static_cast<std::int64_t>(m_bufferAt + position);
    if (const std::optional<std::int64_t> stamp = m_stream->StampOf(frameAt, previousAt)) {
      const std::int64_t ticks = StampDifference(*stamp, *m_clockStamp);
      if (ticks < 0 || ticks > kLongestLossTicks) return std::nullopt;
      const std::int64_t samples =
          (ticks * m_format.nSamplesPerSec + kSystemClockTicksPerSecond / 2) / kSystemClockTicksPerSecond;
      const std::int64_t lost = samples - m_clockSamples - framesBefore * std::int64_t{kLayer2FrameSamples};
      // Stamps that put the frame well before the sound given so far do not
      // tell the sound's time.
      constexpr std::int64_t kFrame = kLayer2FrameSamples;
      if (lost < -kFrame / 2) return std::nullopt;
      // Damage takes whole frames; the stamps' rounding is no loss.
      return (std::max<std::int64_t>(lost, 0) + kFrame / 2) / kFrame * kFrame;
    }
    previousAt = frameAt;
    position += 4 + static_cast<std::size_t>(header.bodyLength);
  }
  return std::nullopt;
}

void CMpegAudioDecoder::Clock(std::size_t frameAt, std::size_t samples) {
  if (!StreamSettled()) return;
  if (const std::optional<std::int64_t> stamp = m_stream->StampOf(static_cast<std::int64_t>(frameAt), m_stampFloor)) {
    m_clockStamp = stamp;
    m_clockSamples = 0;
  }
  m_stream->DropStampsBefore(static_cast<std::int64_t>(frameAt));
  m_clockSamples += static_cast<std::int64_t>(samples);
}

CMpegAudioDecoder::Fetch CMpegAudioDecoder::TakeFrame(MpegAudioHeader* header, std::vector<std::uint8_t>* body,
                                                      std::size_t* lostBytes) {
  const bool ended = m_streamEnded;
  CriticalSectionLock lock(&m_lock);
  const std::size_t fill = m_buffer.size();
  const std::size_t position = FindLayer2Header(m_buffer.data(), fill, m_consumed, header);
  if (position == fill) {
    if (ended) {
      m_consumed = fill;
      return Fetch::Finished;
    }
    m_consumed = std::max(m_consumed, fill > kPartialHeaderBytes ? fill - kPartialHeaderBytes : 0);
    return Fetch::NeedData;
  }
  const std::size_t frameBytes = 4 + static_cast<std::size_t>(header->bodyLength);
  if (position + frameBytes > fill) {
    // A frame cut off by the end of the stream is dropped.
    m_endsInsideFrame = ended;
    m_consumed = ended ? fill : position;
    return ended ? Fetch::Finished : Fetch::NeedData;
  }
  body->assign(m_buffer.begin() + static_cast<std::ptrdiff_t>(position + 4),
               m_buffer.begin() + static_cast<std::ptrdiff_t>(position + frameBytes));
  // The first frame may lie past what the constructor buffered.
  if (m_format.nChannels == 0) TakeFormat(*header);
  // A frame the damage took may have started in a gap before this one, and
  // its packet's stamp be its own.
  const std::size_t frameAt = m_bufferAt + position;
  m_stampFloor =
      m_lastFrameBytes != 0 && frameAt > m_lastFrameEnd ? static_cast<std::int64_t>(frameAt) - 1 : m_lastFrameAt;
  *lostBytes = LostPcmBytes(position);
  if (m_lastFrameBytes != 0 && frameAt > m_lastFrameEnd) {
    m_lastGapFrom = static_cast<std::int64_t>(m_lastFrameEnd);
    m_lastGapTo = static_cast<std::int64_t>(frameAt);
  }
  m_consumed = position + frameBytes;
  m_lastFrameEnd = m_bufferAt + m_consumed;
  m_lastFrameBytes = frameBytes;
  return Fetch::Frame;
}

std::int64_t CMpegAudioDecoder::SecondOfSoundBytes() const {
  return static_cast<std::int64_t>(m_lastFrameBytes) * m_format.nSamplesPerSec / kLayer2FrameSamples;
}

bool CMpegAudioDecoder::LostNear(std::int64_t soundByte) const {
  const std::int64_t reach = SecondOfSoundBytes();
  return m_lastGapTo > m_lastGapFrom && m_lastGapFrom <= soundByte + reach && soundByte - m_lastGapTo <= reach;
}

void CMpegAudioDecoder::TakeFormat(const MpegAudioHeader& header) {
  m_format.wFormatTag = WAVE_FORMAT_PCM;
  m_format.nChannels = 2;
  m_format.nSamplesPerSec = static_cast<DWORD>(header.sampleRate);
  m_format.wBitsPerSample = 16;
  m_format.nBlockAlign = static_cast<WORD>(m_format.nChannels * 2);
  m_format.nAvgBytesPerSec = m_format.nBlockAlign * m_format.nSamplesPerSec;
}

bool CMpegAudioDecoder::DecodeNextFrame(std::vector<std::uint8_t>* pcm, std::size_t* lostBytes) {
  pcm->clear();
  *lostBytes = 0;
  if (!m_unreadableKind.empty()) return false;
  if (!StreamingActive()) Refill();
  MpegAudioHeader header;
  std::vector<std::uint8_t>& body = m_frameBody;
  for (;;) {
    switch (TakeFrame(&header, &body, lostBytes)) {
      case Fetch::Finished: return false;
      case Fetch::NeedData:
        if (StreamingActive()) {
          Sleep(kDataWaitMs);
        } else {
          Refill();
        }
        break;
      case Fetch::Frame: {
        // Silence where damaged sound was keeps the rest in time.
        if (*lostBytes > 0) {
          m_losses.push_back({m_pcmGiven, *lostBytes});
          m_pcmGiven += *lostBytes;
          m_clockSamples += static_cast<std::int64_t>(*lostBytes / m_format.nBlockAlign);
        }
        pcm->resize(kLayer2FramePcmBytes);
        pcm->resize(DecodeFrame(header, body.data(), body.size(), pcm->data(), &m_synthesis));
        const std::size_t frameAt = m_lastFrameEnd - 4 - body.size();
        Clock(frameAt, pcm->size() / m_format.nBlockAlign);
        m_lastFrameAt = static_cast<std::int64_t>(frameAt);
        m_pcmGiven += pcm->size();
        if (!StreamingActive()) Refill();
        return true;
      }
    }
  }
}

int CMpegAudioDecoder::DecodeFrames(std::vector<std::uint8_t>* output, std::uint32_t frames) {
  std::vector<std::uint8_t> pcm;
  std::size_t lostBytes = 0;
  for (std::uint32_t decoded = 0; decoded < frames; ++decoded) {
    if (!DecodeNextFrame(&pcm, &lostBytes)) return 1;
    output->resize(output->size() + lostBytes, 0);
    output->insert(output->end(), pcm.begin(), pcm.end());
  }
  return 0;
}

std::int32_t CMpegAudioDecoder::Run() {
  while (!m_streamEnded) {
    Refill();
    if (!m_streaming) return 0;
    WaitForSingleObject(ThreadHandle(), kDataWaitMs);
    if (!m_streaming) return 0;
  }
  return 0;
}

std::uint32_t WaveImagePcmBytes(std::size_t pcmBytes) {
  // The RIFF sizes are 32-bit: a longer track keeps the whole frames that fit.
  constexpr std::size_t kMaxPcm = std::numeric_limits<std::uint32_t>::max() - kWaveFileHeaderBytes;
  return static_cast<std::uint32_t>(std::min(pcmBytes, kMaxPcm - kMaxPcm % kLayer2FramePcmBytes));
}

std::uint8_t* BuildWaveImage(CMpegAudioDecoder* decoder, std::uint32_t* dataSize) {
  std::vector<std::uint8_t> pcm;
  decoder->DecodeFrames(&pcm, std::numeric_limits<std::uint32_t>::max());
  const std::uint32_t bytes = WaveImagePcmBytes(pcm.size());
  auto* image = static_cast<std::uint8_t*>(LocalAlloc(LMEM_FIXED, kWaveFileHeaderBytes + bytes));
  *dataSize = 0;
  if (!image) return nullptr;
  const WAVEFORMATEX& format = decoder->Format();
  WriteWaveFileHeader(image, format.nChannels, format.nSamplesPerSec, bytes);
  if (bytes) std::memcpy(image + kWaveFileHeaderBytes, pcm.data(), bytes);
  *dataSize = bytes;
  return image;
}

}  // namespace reelpack
