// Demultiplexes audio stream 0xC0 of an MPEG-1 system stream: walks the
// stream's start codes and packets through the system stream reader and
// hands out the payload of the 0xC0 packets only, on through further
// streams joined end to end.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "converter/base/stop_check.h"
#include "converter/mpeg/mpeg_system_stream.h"
#include "converter/mpeg/sound_parts.h"

namespace reelpack {

// A 0xC0 packet's presentation time stamp and where its payload lies in the
// sound stream's bytes.
struct SOUND_STAMP {
  std::int64_t at = 0;
  std::int64_t length = 0;
  std::int64_t stamp = 0;  // 90 kHz ticks
};

class CMpegAudioStream {
 public:
  // Once `stop` answers true, the file reads as ended.
  explicit CMpegAudioStream(const char* path, const StopCheck& stop = {});
  ~CMpegAudioStream();
  CMpegAudioStream(const CMpegAudioStream&) = delete;
  CMpegAudioStream& operator=(const CMpegAudioStream&) = delete;

  // 1 when the file is open; otherwise 0 and the stream counts as ended.
  int Open(const char* path, const StopCheck& stop = {});
  // Reads up to `count` packets, appending the payload of each 0xC0 packet
  // to destination; *copied gets the bytes appended. 1 once the stream has
  // ended (before a packet), else 0.
  int Read(std::vector<std::uint8_t>* destination, std::uint32_t* copied, int count);
  // After an end code nothing further follows, or once the whole file has
  // been consumed.
  int IsEnded() const;
  void Close();
  // The joined streams met so far and where their sound belongs.
  std::vector<SOUND_PART> SoundParts() const { return m_parts.Parts(); }
  // Ticks (90 kHz) the pictures met so far last.
  std::int64_t PicturesTicks() const { return m_parts.PicturesTicks(); }
  // The first sound stream other than 0xC0 met so far, 0 for none: sound
  // this stream does not hand out.
  int OtherSoundStream() const { return m_otherSoundStream; }
  // The time stamp of the frame that starts at byte frameAt of the sound
  // stream, when its packet carries one and no frame starts in that packet
  // before it (the previous frame starts at previousAt: the stamp is the
  // first frame's).
  std::optional<std::int64_t> StampOf(std::int64_t frameAt, std::int64_t previousAt) const;
  // Forgets the stamps of packets that end at or before byte `at`: no frame
  // asked for later starts in them.
  void DropStampsBefore(std::int64_t at);

 private:
  void NextPacket();
  void TakePayload(const PES_PACKET& packet);

  std::int32_t m_ended = 1;
  std::vector<std::uint8_t>* m_destination = nullptr;
  std::uint32_t m_copied = 0;
  std::int64_t m_delivered = 0;  // payload bytes handed out since Open
  std::unique_ptr<SYS_READER> m_reader;
  CSoundParts m_parts;
  int m_otherSoundStream = 0;
  std::deque<SOUND_STAMP> m_stamps;  // in the order of their bytes
};

}  // namespace reelpack
