// The sound track of an MPEG-1 system stream as 16-bit PCM: the payload of
// audio stream 0xC0 is buffered and walked frame by frame through the
// Layer II decoder. Three buffering modes:
//   0  the buffer is refilled as decoding goes (a window of 64 KiB);
//   1  the whole stream is read at construction;
//   2  a thread of the decoder keeps the buffer filled once StartStreaming
//      has been called.
// Any other mode behaves as mode 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/win_thread_master.h"
#include "converter/audio/audio_stream.h"
#include "converter/audio/layer2_decoder.h"
#include "host/audio/wave_format.h"
#include "host/threads/thread_api.h"

namespace reelpack {

class CMpegAudioDecoder : public CWinThreadMaster {
 public:
  // Once `stop` answers true, the file reads as ended.
  CMpegAudioDecoder(const char* path, int mode, const StopCheck& stop = {});
  ~CMpegAudioDecoder() override;

  // Decodes up to `frames` frames (all ones: every frame) and appends their
  // PCM to output, each led by the silence of the sound lost before it. 1 once
  // the stream is finished, else 0.
  int DecodeFrames(std::vector<std::uint8_t>* output, std::uint32_t frames);
  // Decodes the next frame into *pcm (replacing what it held); *lostBytes
  // gets the silence that stands before it for sound lost to damage (see
  // Losses), which *pcm does not hold. False once the stream is finished.
  bool DecodeNextFrame(std::vector<std::uint8_t>* pcm, std::size_t* lostBytes);
  // Mode 2 only: starts the thread that keeps the buffer filled.
  void StartStreaming();
  // The format of the PCM: two channels of 16 bits at the first frame's rate
  // (single-channel sources are written to both channels); all zero while no
  // frame has been seen (a frame past the first buffer fill sets it as it is
  // decoded).
  const WAVEFORMATEX& Format() const { return m_format; }
  // The source's streams joined end to end and where the sound of each
  // belongs, as far as the stream read so far tells (the whole stream in
  // mode 1; in mode 0 the buffer runs ahead of decoding).
  std::vector<SOUND_PART> SoundParts() const { return m_stream->SoundParts(); }
  // Ticks (90 kHz) the source's pictures last, as far as the stream read so
  // far tells (the whole stream in mode 1, or once decoding has finished).
  std::int64_t PicturesTicks() const { return m_stream->PicturesTicks(); }
  // Modes 0 and 1: the sound stream's bytes before the next frame to decode.
  std::size_t ConsumedBytes() const { return m_bufferAt + m_consumed; }
  // Whether the last gap damage left between frames in the sound stream's
  // bytes lies within a second of sound of byte `soundByte`: damage met a
  // joined stream's start there, whose first packets may come before the
  // pack header that tells the join, or a stray frame after it.
  bool LostNear(std::int64_t soundByte) const;
  // The bytes of a second of the sound, by the last frame taken.
  std::int64_t SecondOfSoundBytes() const;
  // Modes 0 and 1: the header of the next frame to decode; false when none
  // follows in the buffer.
  bool NextFrameHeader(MpegAudioHeader* header) const {
    return FindLayer2Header(m_buffer.data(), m_buffer.size(), m_consumed, header) != m_buffer.size();
  }
  // Sound lost to damage between decoded frames (bytes that hold no frame, a
  // damaged header, packets the damage took), each loss given as silence of
  // its length so the sound after it stays in time. The length comes from the
  // time stamps of the frames around the loss where they tell it, else from
  // the frames the lost bytes held. A joined stream's start is no damage.
  struct Loss {
    std::size_t pcmAt;     // the PCM bytes given before the silence
    std::size_t pcmBytes;  // the silence
  };
  const std::vector<Loss>& Losses() const { return m_losses; }
  // Once finished: the stream's last frame was cut off by its end, as a file
  // cut short leaves it.
  bool EndsInsideFrame() const { return m_endsInsideFrame; }
  // The first sound stream other than 0xC0 met so far (0 for none): the
  // whole source's in mode 1, or once decoding has finished in mode 0.
  int OtherSoundStream() const { return m_stream->OtherSoundStream(); }
  // What the sound is when the first buffer fill shows a stream this decoder
  // cannot read (then nothing is decoded); empty otherwise.
  const std::string& UnreadableKind() const { return m_unreadableKind; }

  // The mode-2 refill loop.
  std::int32_t Run() override;

 private:
  enum class Fetch { Frame, NeedData, Finished };

  void ReadAll();
  void Refill();
  bool StreamingActive() const { return m_background && m_streaming; }
  // Whether what the stream learns as it is read (joins, time stamps) can be
  // asked: the streaming thread may still be reading.
  bool StreamSettled() const { return !m_background || m_streamEnded; }
  // Copies the next decodable frame at or after the consumed bytes out of the
  // buffer, skipping anything that is not a Layer II frame; *lostBytes gets
  // the PCM bytes of the sound lost before it.
  Fetch TakeFrame(MpegAudioHeader* header, std::vector<std::uint8_t>* body, std::size_t* lostBytes);
  // The PCM bytes of the sound lost in a gap between the last frame's end
  // and the frame at `position` in the buffer; 0 for no gap and for a joined
  // stream's start.
  std::size_t LostPcmBytes(std::size_t position) const;
  // The samples lost before the frame at `position`, in whole frames, from
  // the time stamp of the first stamped frame from there on against the
  // sound's clock; nothing when the stamps cannot tell.
  std::optional<std::int64_t> LostSamplesByStamps(std::size_t position) const;
  // Keeps the sound's clock: the frame at frameAt gives `samples`.
  void Clock(std::size_t frameAt, std::size_t samples);
  void TakeFormat(const MpegAudioHeader& header);

  std::unique_ptr<CMpegAudioStream> m_stream;
  std::vector<std::uint8_t> m_buffer;     // its size is the fill
  std::vector<std::uint8_t> m_frameBody;  // the frame being decoded, kept for its memory
  std::size_t m_consumed = 0;
  std::size_t m_bufferAt = 0;        // the sound stream's bytes before the buffer's first
  std::size_t m_lastFrameEnd = 0;    // where the last frame taken ends in the stream; 0 before one
  std::size_t m_lastFrameBytes = 0;  // its length, header included
  std::int64_t m_lastFrameAt = -1;   // where it starts
  std::int64_t m_lastGapFrom = 0;    // the last gap between frames, from the frame before it
  std::int64_t m_lastGapTo = 0;      // to the frame after it
  // The frame start that the next frame's packet stamp must lie past to be
  // that frame's (a frame lost in a gap may have started anywhere in it).
  std::int64_t m_stampFloor = -1;
  // The sound's clock: the stamp of the last stamped frame and the samples
  // given from that frame on.
  std::optional<std::int64_t> m_clockStamp;
  std::int64_t m_clockSamples = 0;
  std::size_t m_pcmGiven = 0;
  std::vector<Loss> m_losses;
  bool m_endsInsideFrame = false;
  std::size_t m_window;
  bool m_readAll = false;
  bool m_background = false;
  std::atomic<bool> m_streaming{false};
  std::atomic<bool> m_streamEnded{false};
  SynthesisState m_synthesis;
  WAVEFORMATEX m_format{};
  std::string m_unreadableKind;
  // Guards the buffer and the consumed count while the mode-2 thread runs.
  mutable CRITICAL_SECTION m_lock;
};

// Decodes every frame into a RIFF/WAVE file image (a 44-byte header, then
// the interleaved PCM) in a fixed block of the local heap that the caller
// frees with LocalFree. *dataSize gets the PCM length; null when the block
// cannot be had.
std::uint8_t* BuildWaveImage(CMpegAudioDecoder* decoder, std::uint32_t* dataSize);
// The PCM bytes of a WAVE image of pcmBytes of decoded PCM: the whole frames
// its 32-bit sizes hold.
std::uint32_t WaveImagePcmBytes(std::size_t pcmBytes);

}  // namespace reelpack
