// Plays a ".rzm2" (or ".rzm") movie full screen: frame records come from the
// read-ahead thread, each due frame is decoded with the movie path of the
// picture decoder and written into display memory, and the sound track
// beside the movie plays on mixer slot 0 and clocks the frames.
//
// CGameEngine::StartMovie hands a movie name to the back buffer, which owns at
// most one player. The player checks the ".rzm2" (else ".rzm") file as it
// opens it (CMovieReadAhead::Open; bad files, rates of 0 and frames over the
// decoder's 1,200 macroblocks are refused). Each frame tick
// (CBackBuffer::PollMovie) turns the track's play position on slot 0, or the
// engine clock when there is no track or it never starts playing, into the due
// frame (MovieFrameAt) and decodes at most that one, into a buffer of the
// movie's 16-aligned size and from there into display memory (movie_present,
// doubled with the VGA_QUALITY smoothing), or, for a version-2 movie that
// matches the display row for row, straight into display memory. A frame
// the screen cannot show and a record of another size than the header's take
// no display access; on a panel smaller than the screen the movie is placed
// on the whole screen and cut to the panel.
// Once the mixer has taken the track's last sound, the frames follow the
// engine clock from the last play position for the time the device still has
// queued, so the last frames show while the track's end is heard. A movie
// larger than the build's screen is said once as it opens.
// Stopping or ending the movie stops slot 0 and frees the player; after an end
// the frame tick redraws the whole design area.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/movie/movie_present.h"
#include "engine/movie/movie_read_ahead.h"
#include "engine/pictures/picture_decoder.h"
#include "host/device/gapi.h"

class CSoundMixer;

class CMoviePlayer {
 public:
  CMoviePlayer();
  virtual ~CMoviePlayer();
  CMoviePlayer(const CMoviePlayer&) = delete;
  CMoviePlayer& operator=(const CMoviePlayer&) = delete;

  // path's extension is replaced by ".rzm2", else ".rzm". Shows frame 0 and
  // starts the ".mp3" (else ".ogg") sound track beside the movie on slot 0.
  // 1 when playing; 0 for a missing or broken movie, a time base or rate of
  // 0, or a frame of more than 1,200 macroblocks.
  int Open(const char* path, CSoundMixer* mixer, int volume, int readWhole, std::uint32_t vgaQuality);
  // Shows the frame that is due, if it changed, decoding at most one: frames
  // whose time has passed are skipped. 1 while playing, 0 at the end.
  virtual int Advance();
  // Decodes a frame record into the frame buffer (or display memory); 1 when
  // decoded. A record of another size or one the decoder refuses is left
  // out, and the picture on screen stays.
  int SetFrameData(const std::uint8_t* record, std::uint32_t size);
  void PresentFrameV1();
  void PresentFrameV2();
  void ClearDisplay();

  CSoundMixer* Mixer() const { return mixer_; }
  // The mixer's serial of the sound track on slot 0, 0 when none started.
  std::uint32_t SoundSerial() const { return soundSerial_; }
  // The frame last due (-1 once a sound track that had played has ended).
  std::int64_t CurrentFrame() const { return current_; }
  std::uint32_t FramesDecoded() const { return framesDecoded_; }
  bool IsDirect() const { return direct_; }
  // True while the sound track is the clock.
  bool IsClockedBySound() const { return audio_; }

 private:
  void ShowFrame(std::uint32_t frame);
  // Says that the movie ends at lastFrame, well before its last frame,
  // because its sound track ended.
  void ReportEarlyTrackEnd(std::int64_t lastFrame) const;
  // Says that the movie's frames are too large for this screen to show.
  void ReportUnshownSize() const;
  // Says that the sound track ended (or did not start) before its position
  // grew, so the engine clock runs the frames.
  void ReportUnplayedTrack(bool ended) const;
  void Present();
  std::int64_t DueFrame();
  // The frame due once the mixer has ended the sound track; -1 once the
  // device has played what it held of it.
  std::int64_t FrameAfterTrackEnd(std::uint32_t now);
  // The screen area of display memory at base, cut to the display's size.
  MovieScreen Screen(void* base) const;
  static std::uint32_t ScreenWidth();
  MovieFrame Frame() const;
  void StartSoundTrack(const std::string& moviePath, int volume, int readWhole);

  CSoundMixer* mixer_ = nullptr;
  std::string moviePath_;
  GXDisplayProperties display_{};
  std::unique_ptr<CMovieReadAhead> reader_;
  std::int64_t current_ = -1;
  std::uint32_t startTime_ = 0;
  bool audio_ = false;
  std::uint32_t soundSerial_ = 0;
  std::string soundTrack_;
  // Set once the sound track's position has grown: from then on its end ends
  // the movie; before, a track that does not play hands over to the clock.
  bool soundStarted_ = false;
  std::int32_t lastPosition_ = 0;              // the track's last play position read
  std::uint32_t lastPositionAt_ = 0;           // engine clock ms of that read
  std::optional<std::uint32_t> trackEndedAt_;  // engine clock ms the mixer ended the track
  std::uint32_t vgaQuality_ = 0;
  bool direct_ = false;
  CPictureDecoder decoder_;
  std::vector<std::uint16_t> frameBuffer_;
  std::uint32_t bufferWidth_ = 0;
  std::uint32_t framesDecoded_ = 0;
};
