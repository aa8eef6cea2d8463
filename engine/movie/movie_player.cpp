#include "engine/movie/movie_player.h"

#include <algorithm>

#include "engine/display/display_access.h"
#include "engine/movie/movie_clock.h"
#include "engine/movie/movie_paths.h"
#include "engine/runtime/engine_clock.h"
#include "engine/runtime/file_helpers.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/sound/sound_mixer.h"
#include "host/base/diagnostics.h"
#include "host/threads/thread_api.h"

namespace {

constexpr std::uint32_t kReadBufferBytes = 65536;
constexpr std::uint32_t kMaxMacroblocks = 1200;
constexpr int kSoundSlot = 0;
// A sound track whose position has not grown by then never plays.
constexpr std::uint32_t kSoundStartGraceMs = 1000;
// A sound track that ends within this much of the movie's last frame, or
// within a tenth of a short movie's frames, ends it as planned.
constexpr std::int64_t kTrackEndSlackMs = 1000;
constexpr std::int64_t kTrackEndSlackPerFrames = 10;
// The mixer's output: 16-bit stereo.
constexpr std::uint32_t kMixerFrameBytes = 4;

// In 64 bits: a damaged side near 2^32 must not wrap round to a small one.
std::uint64_t Aligned16(std::uint64_t side) { return (side + 15) / 16 * 16; }

bool IsDefinedSize(const Rzm2Header& header) {
  return (header.storedWidth == 240 && header.storedHeight == 320) ||
         (header.storedWidth == 480 && header.storedHeight == 640);
}

// Through the display seam of the build, which brackets every access.
class DisplayDraw {
 public:
  DisplayDraw() : access_(GetDisplayAccess()), base_(static_cast<std::uint8_t*>(access_.beginDraw())) {}
  ~DisplayDraw() {
    if (base_) access_.endDraw();
  }
  DisplayDraw(const DisplayDraw&) = delete;
  DisplayDraw& operator=(const DisplayDraw&) = delete;
  std::uint8_t* Base() const { return base_; }

 private:
  const DisplayAccess& access_;
  std::uint8_t* base_;
};

}  // namespace

CMoviePlayer::CMoviePlayer() { decoder_.InitForMovie(); }

CMoviePlayer::~CMoviePlayer() {
  if (reader_) reader_->Close();
}

int CMoviePlayer::Open(const char* path, CSoundMixer* mixer, int volume, int readWhole, std::uint32_t vgaQuality) {
  vgaQuality_ = vgaQuality;
  mixer_ = mixer;
  audio_ = false;
  std::string moviePath = WithExtension(path, ".rzm2");
  if (!FileExists(moviePath.c_str())) {
    moviePath = WithExtension(path, ".rzm");
    if (!FileExists(moviePath.c_str())) return 0;
  }
  moviePath_ = moviePath;
  reader_ = std::make_unique<CMovieReadAhead>();
  if (!reader_->Open(AnsiToWideStatic(moviePath.c_str()), kReadBufferBytes)) {
    // The caller goes on without the movie; the player is told why.
    DiagnosticLine("movie: %s could not be played: %s", MessagePath(moviePath.c_str()).c_str(), reader_->OpenFailure());
    reader_.reset();
    return 0;
  }
  const Rzm2Header& header = reader_->Header();
  const std::uint64_t macroblocks = Aligned16(header.storedWidth) / 16 * (Aligned16(header.storedHeight) / 16);
  if (macroblocks == 0 || macroblocks > kMaxMacroblocks) {
    DiagnosticLine("movie: %s could not be played: its frames of %u x %u %s", MessagePath(moviePath.c_str()).c_str(),
                   header.storedWidth, header.storedHeight,
                   macroblocks == 0 ? "have no area" : "are larger than the player takes");
    reader_.reset();
    return 0;
  }
  bufferWidth_ = static_cast<std::uint32_t>(Aligned16(header.storedWidth));
  reader_->Start();
  GetDisplayAccess().readProperties(&display_);

  // Frames that match the display row for row go straight into it.
  direct_ = header.version2 && IsDefinedSize(header) &&
            GetScreenWidth() == static_cast<std::int32_t>(header.storedHeight) &&
            GetScreenHeight() == static_cast<std::int32_t>(header.storedWidth) && display_.cbxPitch == 2 &&
            display_.cbyPitch == static_cast<std::int32_t>(header.storedWidth * 2) &&
            display_.cyHeight >= header.storedHeight && display_.cxWidth >= header.storedWidth;
  if (!direct_) frameBuffer_.assign(static_cast<std::size_t>(macroblocks) * 256, 0);
  if (!IsDefinedSize(header)) ClearDisplay();
  ReportUnshownSize();
  if (header.frameCount > 0) {
    ShowFrame(0);
  } else {
    // It opens and ends once its clock moves; a count gone to 0 is damage too.
    DiagnosticLine("movie: %s has no frames; nothing is shown", MessagePath(moviePath.c_str()).c_str());
  }
  StartSoundTrack(moviePath, volume, readWhole);
  current_ = 0;
  startTime_ = GetClockMs();
  return 1;
}

void CMoviePlayer::StartSoundTrack(const std::string& moviePath, int volume, int readWhole) {
  for (const char* extension : {".mp3", ".ogg"}) {
    const std::string track = WithExtension(moviePath, extension);
    if (!FileExists(track.c_str())) continue;
    const std::size_t cut = track.rfind('\\');
    const std::string folder = cut == std::string::npos ? std::string() : track.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? track : track.substr(cut + 1);
    if (mixer_ && mixer_->Play(kSoundSlot, name.c_str(), folder, nullptr, volume, 0, 0, 1, readWhole)) {
      soundSerial_ = mixer_->GetChannelSerial(kSoundSlot);
    }
    soundTrack_ = track;
    audio_ = mixer_ != nullptr;
    soundStarted_ = false;
    return;
  }
}

std::int64_t CMoviePlayer::DueFrame() {
  const Rzm2Header& header = reader_->Header();
  const std::uint32_t now = GetClockMs();
  const std::uint32_t elapsed = now - startTime_;
  if (audio_) {
    const std::int32_t position = mixer_->GetPlayPosition(kSoundSlot);
    if (position > 0) {
      soundStarted_ = true;
      lastPosition_ = position;
      lastPositionAt_ = now;
      trackEndedAt_.reset();
    }
    if (soundStarted_ && position >= 0) return MovieFrameAt(header.rateNumerator, header.timeBase, position);
    if (soundStarted_) return FrameAfterTrackEnd(now);
    if (position == 0 && elapsed < kSoundStartGraceMs) return 0;
    audio_ = false;  // a track that never played: the engine clock takes over
    ReportUnplayedTrack(position < 0);
  }
  return MovieFrameAt(header.rateNumerator, header.timeBase, elapsed);
}

std::int64_t CMoviePlayer::FrameAfterTrackEnd(std::uint32_t now) {
  // The channel ends once the mixer has taken its last sound, while the
  // device still holds up to its queued buffers of it: the frames follow the
  // clock from the last position read until that much more has passed.
  if (!trackEndedAt_) trackEndedAt_ = now;
  const std::uint32_t queuedMs = static_cast<std::uint32_t>(
      std::uint64_t{CSoundMixer::kBuffers} * mixer_->GetBufferBytes() * 1000 /
      (std::uint64_t{std::max<std::uint32_t>(mixer_->GetOutputRate(), 1)} * kMixerFrameBytes));
  if (now - *trackEndedAt_ >= queuedMs) return -1;
  const Rzm2Header& header = reader_->Header();
  return MovieFrameAt(header.rateNumerator, header.timeBase, std::int64_t{lastPosition_} + (now - lastPositionAt_));
}

int CMoviePlayer::Advance() {
  if (!reader_) return 0;
  const std::int64_t old = current_;
  current_ = DueFrame();
  if (current_ != old) {
    if (current_ < 0) ReportEarlyTrackEnd(old);
    if (current_ < 0 || current_ >= reader_->Header().frameCount) return 0;
    ShowFrame(static_cast<std::uint32_t>(current_));
  }
  Sleep(1);
  return 1;
}

void CMoviePlayer::ReportEarlyTrackEnd(std::int64_t lastFrame) const {
  // The sound track is the clock, so a cut or damaged one ends the movie
  // early; the last second (a tenth of a short movie) is the slack of any
  // track's coding.
  const Rzm2Header& header = reader_->Header();
  const std::int64_t slack =
      std::min<std::int64_t>(MovieFrameAt(header.rateNumerator, header.timeBase, kTrackEndSlackMs),
                             header.frameCount / kTrackEndSlackPerFrames);
  // Frames after lastFrame were not shown.
  if (lastFrame < 0 || header.frameCount - (lastFrame + 1) <= slack) return;
  DiagnosticLine("movie: %s ends at frame %lld of %u: its sound track ended there",
                 MessagePath(moviePath_.c_str()).c_str(), static_cast<long long>(lastFrame + 1), header.frameCount);
}

void CMoviePlayer::ReportUnshownSize() const {
  // The sound plays over a screen the frames never reach: say it once.
  const Rzm2Header& header = reader_->Header();
  // A turned frame's height runs along the screen's width.
  const std::uint32_t across = header.version2 ? header.storedHeight : header.storedWidth;
  if (MovieFrameShows(across, ScreenWidth())) return;
  const std::uint32_t down = header.version2 ? header.storedWidth : header.storedHeight;
  DiagnosticLine(
      "movie: %s is %u x %u, larger than this build's %d x %d screen shows: its frames are not shown, "
      "its sound plays (convert it at the screen's size)",
      MessagePath(moviePath_.c_str()).c_str(), across, down, GetScreenWidth(), GetScreenHeight());
}

void CMoviePlayer::ReportUnplayedTrack(bool ended) const {
  // A track the mixer could not start has been said by the mixer.
  if (soundSerial_ == 0) return;
  DiagnosticLine("movie: %s: its sound track %s %s; the frames follow the engine clock without it",
                 MessagePath(moviePath_.c_str()).c_str(), MessagePath(soundTrack_.c_str()).c_str(),
                 ended ? "ended before it played" : "did not start playing within a second");
}

void CMoviePlayer::ShowFrame(std::uint32_t frame) {
  std::uint32_t size = 0;
  const std::uint8_t* record = reader_->GetFrame(frame, &size);
  if (record && SetFrameData(record, size)) Present();
}

void CMoviePlayer::Present() {
  if (reader_->IsVersion2()) {
    PresentFrameV2();
  } else {
    PresentFrameV1();
  }
}

int CMoviePlayer::SetFrameData(const std::uint8_t* record, std::uint32_t size) {
  if (!reader_) return 0;
  const Rzm2Header& header = reader_->Header();
  decoder_.SetInput(record, size);
  if (decoder_.ParseHeader() != 1 || decoder_.Width() != header.storedWidth ||
      decoder_.Height() != header.storedHeight) {
    return 0;
  }
  if (!decoder_.IsReady()) decoder_.Reset();
  int decoded = 0;
  if (direct_) {
    DisplayDraw draw;
    if (!draw.Base()) return 0;
    decoder_.SetOutput(reinterpret_cast<std::uint16_t*>(draw.Base()),
                       std::size_t{header.storedWidth} * header.storedHeight * sizeof(std::uint16_t));
    decoded = decoder_.DecodeMovieFrame();
  } else {
    decoder_.SetOutput(frameBuffer_.data(), frameBuffer_.size() * sizeof(std::uint16_t));
    decoded = decoder_.DecodeMovieFrame();
  }
  if (decoded == 1) ++framesDecoded_;
  return decoded == 1 ? 1 : 0;
}

MovieFrame CMoviePlayer::Frame() const {
  const Rzm2Header& header = reader_->Header();
  return MovieFrame{frameBuffer_.data(), bufferWidth_, header.storedWidth, header.storedHeight};
}

MovieScreen CMoviePlayer::Screen(void* base) const {
  MovieScreen screen;
  if (!IsUsableDisplay(display_, base)) return screen;
  screen.base = static_cast<std::uint8_t*>(base);
  screen.xPitch = display_.cbxPitch;
  screen.yPitch = display_.cbyPitch;
  // Screen width runs along the portrait rows, screen height along a row.
  screen.width = ScreenWidth();
  screen.height = static_cast<std::uint32_t>(std::max(GetScreenHeight(), 0));
  screen.shownRows = display_.cyHeight;
  screen.shownColumns = display_.cxWidth;
  return screen;
}

std::uint32_t CMoviePlayer::ScreenWidth() { return static_cast<std::uint32_t>(std::max(GetScreenWidth(), 0)); }

void CMoviePlayer::PresentFrameV1() {
  // A frame this screen does not show leaves the display untouched.
  if (!reader_ || frameBuffer_.empty() || !MovieFrameShows(reader_->Header().storedWidth, ScreenWidth())) return;
  DisplayDraw draw;
  PresentLandscapeFrame(Frame(), Screen(draw.Base()), vgaQuality_ != 0);
}

void CMoviePlayer::PresentFrameV2() {
  // Direct frames are already in display memory.
  if (!reader_ || direct_ || frameBuffer_.empty()) return;
  if (!MovieFrameShows(reader_->Header().storedHeight, ScreenWidth())) return;
  DisplayDraw draw;
  PresentTurnedFrame(Frame(), Screen(draw.Base()), vgaQuality_ != 0);
}

void CMoviePlayer::ClearDisplay() {
  DisplayDraw draw;
  ClearMovieScreen(Screen(draw.Base()));
}
