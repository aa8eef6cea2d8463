// CMpegFileConv's video pass: the kept frames of the source through the
// frame road into a ".rzm2" movie under its temporary name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/jbp1_format.h"
#include "common/last_error_text.h"
#include "converter/base/file_helpers.h"
#include "converter/job/conversion_job_record.h"
#include "converter/job/frame_coding_pool.h"
#include "converter/job/frame_maker.h"
#include "converter/job/job_output_path.h"
#include "converter/job/movie_file_writer.h"
#include "converter/job/movie_frame_coding.h"
#include "converter/mpeg/mpeg_headers.h"

namespace reelpack {
namespace {

std::string RefusalText(MpegOpenResult why, const char* inputPath) {
  switch (why) {
    case kMpegNoSequenceHeader: {
      const std::int64_t size = FileSize(inputPath);
      return "no sequence header before byte " +
             std::to_string(size >= 0 ? std::min(size, kMpegHeaderSearchBytes) : kMpegHeaderSearchBytes);
    }
    case kMpegUnknownExtension: return "not an MPEG file name (.mpg, .mpeg, .mp2, .dat or .dah)";
    case kMpegUnreadable: return "the input is missing, empty or cannot be read";
    case kMpegVideoIsMpeg2: return "the video is MPEG-2; only MPEG-1 video can be converted";
    case kMpegProgramStreamIsMpeg2:
      return "the input is an MPEG-2 program stream; only MPEG-1 system streams can be converted";
    case kMpegDPictures: return "the video holds D pictures, which cannot be converted";
    case kMpegOutOfMemory: return "not enough memory to open the video";
    case kMpegNoVideo:
    case kMpegOpened: break;
  }
  return "no MPEG-1 system stream with video in the input";
}

// A picture start code and header (8 bytes) and a slice start code.
constexpr std::int64_t kLeastPictureBytes = 12;

// Source frames decoded in a row: each run starts with a seek, which decodes
// from the start of its group of pictures. Not the thread count's to change,
// so the runs, and the bytes, are the same at every one.
constexpr std::uint32_t kRunSourceFrames = 60;

// The records made ahead of the one the movie takes next, waiting their
// turn: about what the coding threads of an 8-core machine make ahead while
// the oldest run is coded, whatever the threads, the frame rate or the
// records' size.
constexpr std::size_t kRecordsAheadBytes = std::size_t{8} << 20;

// Right after the failed call, while the thread's last error says why.
std::string WriteFailedText(const CMpegFileConv& job) {
  return "the movie could not be written: " + job.m_moviePath + ": " + LastErrorText();
}

std::string FormatRate(std::int32_t frameRateCode) {
  const MpegFrameRate rate = mpegFrameRate(frameRateCode);
  if (rate.numerator == 0) return "code " + std::to_string(frameRateCode);
  char text[32];
  std::snprintf(text, sizeof text, "%.6g fps", static_cast<double>(rate.numerator) / rate.denominator);
  return text;
}

// Streams joined end to end convert as one only when their pictures agree.
std::string JoinedStreamsDifferText(const MPEG_VIDEO_HANDLE& handle) {
  const MPEG_PICTURE_FORMAT& later = handle.differingFormat;
  std::string what;
  if (later.width != handle.width || later.height != handle.height) {
    what = "picture size " + std::to_string(handle.width) + "x" + std::to_string(handle.height) + ", then " +
           std::to_string(later.width) + "x" + std::to_string(later.height);
  } else if (later.frameRateCode != handle.frameRateCode) {
    what = "frame rate " + FormatRate(handle.frameRateCode) + ", then " + FormatRate(later.frameRateCode);
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "pixel aspect %.4g, then %.4g", handle.pixelAspect, later.pixelAspect);
    what = text;
  }
  return "the input joins streams that differ (stream " + std::to_string(handle.differingStream) + ": " + what +
         "); only streams that agree convert as one";
}

// What the source allows: the movie's frames, the source frames each one
// stands for, its rate and size, and its header.
struct MoviePlan {
  std::uint32_t step = 0;
  std::uint32_t movieFrames = 0;
  double outputFps = 0.0;
  MovieFrameGeometry frame;
  Rzm2Header header;
};

// Checks the opened source against what a movie can hold and plans the
// movie; sets the job's rates and frame total as it learns them. Returns the
// refusal's text, or nothing when the source can be converted.
std::string PlanMovie(CMpegFileConv& job, const MPEG_VIDEO_HANDLE& handle, MoviePlan* plan) {
  // MPEG-1 knows the rates of codes 1 to 8; without one, the frame count
  // from the time codes cannot be had either.
  if (handle.frameRateCode < 1 || handle.frameRateCode > kLastMpeg1FrameRateCode) {
    return "frame-rate code " + std::to_string(handle.frameRateCode) + " is not an MPEG-1 rate";
  }
  if (handle.differingStream > 0) return JoinedStreamsDifferText(handle);
  const std::int64_t inputBytes = FileSize(job.m_inputPath);
  // Every frame is a coded picture, at least its header and one slice: a
  // count beyond what the file can hold comes from a damaged time code.
  if (handle.frameCount <= 0 || (inputBytes >= 0 && handle.frameCount > inputBytes / kLeastPictureBytes)) {
    return "the video's frames cannot be counted: the stream is damaged";
  }
  std::uint32_t frames = static_cast<std::uint32_t>(handle.frameCount);
  // A cut file ends inside a picture: the movie keeps the whole frames shown
  // before the first incomplete one, and the user is told.
  if (handle.wholeFramesIfCut >= 0 && handle.wholeFramesIfCut < handle.frameCount) {
    frames = static_cast<std::uint32_t>(handle.wholeFramesIfCut);
    job.m_cutInsideFrame = handle.wholeFramesIfCut + 1;
  } else if (handle.cutShort != 0) {
    // Whole pictures, but the sound, or pictures after a packet's end, may be
    // lost. A sound that ends before the pictures is no sign of a cut on its
    // own: the track is made to cover the movie.
    job.m_cutAfterWholeFrames = CutSign::InsidePacket;
    job.m_soundEndsEarlyMs = handle.soundEndsEarlyMs;
  }
  // Damage inside the file loses what lies there from the pictures or the
  // sound; the movie is still made, and the user is told.
  job.m_damagedAt = handle.damagedAt;
  job.m_trailingZeros = handle.trailingZeros;
  const std::uint32_t numerator = handle.rateNumerator;
  const std::uint32_t denominator = handle.rateDenominator;
  // The engine cannot play a movie without a frame rate.
  if (numerator == 0 || denominator == 0 || denominator > UINT32_MAX / 3) return "the video has no frame rate";
  if (handle.width <= 0 || handle.height <= 0 || handle.width > kBmpMaxSide || handle.height > kBmpMaxSide) {
    return "the video's picture size cannot be converted";
  }
  job.m_sourceFps = static_cast<double>(numerator) / static_cast<double>(denominator);
  const std::uint32_t step = FrameStep(job.m_frameRateMode, job.m_sourceFps);
  if (frames < step) {
    return "the video is shorter than one movie frame at this frame rate; the full rate (--frame-rate full) "
           "converts it";
  }
  const std::uint32_t movieFrames = job.m_frameCap != 0 ? std::min(frames / step, job.m_frameCap) : frames / step;
  if (Rzm2IndexBlockBytes(movieFrames) > UINT32_MAX) return "the video has more frames than a movie file can index";
  plan->step = step;
  plan->movieFrames = movieFrames;
  plan->outputFps = static_cast<double>(numerator) / (static_cast<double>(denominator) * step);
  job.m_outputFps = plan->outputFps;
  job.m_framesTotal = static_cast<std::int32_t>(movieFrames);
  plan->frame = FitMovieFrame(job.m_sizeIndex, handle.width, handle.height, handle.pixelAspect);

  Rzm2Header& header = plan->header;
  header.version2 = true;
  header.frameCount = movieFrames;
  header.rateNumerator = numerator;
  header.timeBase = denominator * step;
  header.storedWidth = static_cast<std::uint32_t>(plan->frame.boxHeight);
  header.storedHeight = static_cast<std::uint32_t>(plan->frame.boxWidth);
  return {};
}

// Takes the pool's records in frame order and appends them to the movie,
// standing in the previous record for a picture that repeats or could not be
// coded, and keeps the job's progress and bit-rate figures.
class CRecordAppender {
 public:
  CRecordAppender(CMpegFileConv& job, CFrameCodingPool& pool, CMovieFileWriter& movie, double outputFps)
      : job_(job), pool_(pool), movie_(movie), outputFps_(outputFps) {}

  // Appends the next record, and sets *anyPicture when its frame was
  // fetched; false with the job's m_video set when the pass cannot go on.
  bool AppendNext(bool* anyPicture) {
    CodedFrame coded = pool_.TakeNext();
    if (coded.outOfMemory) {
      job_.CheckKill();
      // Standing in other frames for want of memory would make the movie
      // depend on the machine's load.
      return Fail(VideoPassStatus::CodingFailed, kVideoOutOfMemoryText);
    }
    if (!coded.fetched && !*anyPicture) {
      // Before the first picture that decodes: it stands in for these frames
      // once it comes.
      ++framesBeforeFirstPicture_;
      return true;
    }
    if (coded.fetched) *anyPicture = true;
    MovieRecord& record = coded.record;
    if (coded.samePicture) {
      // What coding the picture again would give, repeat included.
      if (previousRepeated_) ++job_.m_repeatedRecords;
      record = previous_;
    } else if (!record) {
      job_.CheckKill();
      if (written_ == 0) return Fail(VideoPassStatus::CodingFailed, "the first frame could not be coded");
      // A gap would shift every later frame; the previous picture stays.
      ++job_.m_repeatedRecords;
      previousRepeated_ = true;
      record = previous_;
    } else {
      previousRepeated_ = false;
      NoteQuality(*record);
    }
    if (framesBeforeFirstPicture_ > 0)
      job_.m_framesBeforeFirstPicture = static_cast<std::int32_t>(framesBeforeFirstPicture_);
    for (; framesBeforeFirstPicture_ > 0; --framesBeforeFirstPicture_) {
      if (!Append(*record)) return false;
    }
    if (!Append(*record)) return false;
    previous_ = std::move(*record);
    return true;
  }

 private:
  bool Append(const std::vector<std::uint8_t>& record) {
    const auto bytes = static_cast<std::uint32_t>(record.size());
    if (!movie_.Fits(bytes))
      return Fail(VideoPassStatus::Refused, "the movie would pass the 4 GiB a movie file can hold");
    if (!movie_.Append(record)) return Fail(VideoPassStatus::WriteFailed, WriteFailedText(job_));
    ++written_;
    Count(bytes);
    ++job_.m_framesWritten;
    return true;
  }

  bool Fail(VideoPassStatus status, std::string text) {
    job_.m_video = {status, std::move(text)};
    return false;
  }

  void NoteQuality(const std::vector<std::uint8_t>& record) {
    JbpPictureHeader header;
    if (ReadJbpPictureHeader(record.data(), record.size(), header)) {
      job_.m_qualityRange.Note(static_cast<std::int32_t>(written_ + 1), static_cast<int>(header.quality));
    }
  }

  // The bit-rate figures the dialog shows, after a record of `bytes`.
  void Count(std::uint32_t bytes) {
    const std::uint64_t totalBits = job_.m_totalBits.load(std::memory_order_relaxed) + std::uint64_t{bytes} * 8;
    job_.m_totalBits.store(totalBits, std::memory_order_relaxed);
    if (job_.m_avgKbpsOut != nullptr) {
      const double average = static_cast<double>(totalBits) / written_ * outputFps_;
      job_.m_avgKbpsOut->store(static_cast<std::int32_t>(static_cast<std::uint32_t>(average) >> 10),
                               std::memory_order_relaxed);
    }
    const auto frameKbps = static_cast<std::int32_t>(FrameBitRate(bytes, outputFps_) >> 10);
    if (static_cast<std::uint32_t>(frameKbps) > static_cast<std::uint32_t>(maxKbps_)) {
      maxKbps_ = frameKbps;
      if (job_.m_maxKbpsOut != nullptr) job_.m_maxKbpsOut->store(maxKbps_, std::memory_order_relaxed);
    }
  }

  CMpegFileConv& job_;
  CFrameCodingPool& pool_;
  CMovieFileWriter& movie_;
  const double outputFps_;
  std::vector<std::uint8_t> previous_;
  bool previousRepeated_ = false;
  std::uint32_t written_ = 0;
  std::uint32_t framesBeforeFirstPicture_ = 0;
  std::int32_t maxKbps_ = 0;
};

}  // namespace

void CMpegFileConv::WriteMovieFile() {
  auto finish = [this](VideoPassStatus status, std::string text) { m_video = {status, std::move(text)}; };
  // Every scan of the input asks it, so a stop is honoured within a block's read.
  const auto stopAsked = [this] { return State() == kThreadKillRequested; };
  MpegOpenResult why = kMpegOpened;
  SourceHandle source(m_videoSource.open(m_inputPath, &why, stopAsked), HandleCloser{m_videoSource.close});
  // What a stopped open found is not the file's.
  CheckKill();
  if (!source) return finish(VideoPassStatus::Refused, RefusalText(why, m_inputPath));
  MoviePlan plan;
  const std::string refusal = PlanMovie(*this, *source, &plan);
  if (!refusal.empty()) return finish(VideoPassStatus::Refused, refusal);

  m_moviePath = JobOutputPath(m_outputFolder, m_inputPath, ".rzm2");
  m_movieTemporaryPath = TemporaryOutputPath(m_moviePath);
  CMovieFileWriter movie;
  if (!movie.Create(m_movieTemporaryPath)) {
    return finish(VideoPassStatus::Refused, std::string("the output folder is missing or cannot be written: ") +
                                                m_outputFolder + ": " + LastErrorText());
  }
  if (!movie.Begin(plan.header)) return finish(VideoPassStatus::WriteFailed, WriteFailedText(*this));

  FrameRateSettings settings;
  settings.baseQuality = m_baseQuality;
  settings.maxRateSetting = m_maxRateSetting;
  settings.outputFps = plan.outputFps;
  const std::uint32_t runFrames =
      std::max<std::uint32_t>((m_runSourceFrames != 0 ? m_runSourceFrames : kRunSourceFrames) / plan.step, 1);
  // A thread without a run of its own would only hold a frame road.
  const std::uint32_t runs = (plan.movieFrames - 1) / runFrames + 1;
  const int threads = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(m_threadCount), runs));
  const std::vector<std::unique_ptr<CFrameMaker>> makers =
      OpenFrameMakers(m_videoSource, m_inputPath, std::move(source), threads, stopAsked);
  const CFrameCodingPool::Make make = [&](int worker, std::uint32_t n) {
    CFrameMaker& maker = *makers[static_cast<std::size_t>(worker)];
    CodedFrame made;
    if (stopAsked()) return made;
    // Only the last frame of each step is shown, so only it is fetched. Each
    // run decodes from its start afresh, with one thread as with several: a
    // damaged stretch then gives the same pictures whoever decodes it.
    made.fetched =
        maker.Fetch(m_videoSource, static_cast<std::int32_t>(n * plan.step + plan.step - 1), n % runFrames == 0);
    if (!made.fetched) {
      ++m_failedFetches;
      // A failed fetch leaves the buffer as it was: the picture before, or
      // none yet, when the first picture that decodes stands in.
      made.samePicture = true;
      return made;
    }
    if (stopAsked()) return made;
    made.record = maker.Code(plan.frame, settings);
    return made;
  };
  // Declared after the file and the makers it works with, so its workers
  // end before those go.
  CFrameCodingPool pool(static_cast<int>(makers.size()), plan.movieFrames, runFrames, kRecordsAheadBytes, make);
  CRecordAppender appender(*this, pool, movie, plan.outputFps);

  bool anyPicture = false;
  for (std::uint32_t n = 0; n < plan.movieFrames; ++n) {
    CheckKill();
    if (!appender.AppendNext(&anyPicture)) return;
  }
  if (!anyPicture) return finish(VideoPassStatus::CodingFailed, "no frame of the video could be decoded");
  std::set<std::int64_t> damaged;
  for (const auto& maker : makers) {
    for (const std::int64_t at : maker->DamagedPictures(m_videoSource)) damaged.insert(at);
  }
  m_damagedPictures = static_cast<std::int32_t>(damaged.size());
  // A hole of whole packs leaves the system layer whole: the first picture
  // it damaged shows where.
  if (m_damagedAt < 0 && !damaged.empty()) m_damagedAt = *damaged.begin();
  if (!movie.Finish(plan.header)) return finish(VideoPassStatus::WriteFailed, WriteFailedText(*this));
  finish(VideoPassStatus::Written, "movie written: " + m_moviePath);
}

}  // namespace reelpack
