#include "converter/mpeg/mpeg_video.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string_view>
#include <vector>

#include "converter/mpeg/mpeg_bit_reader.h"
#include "converter/mpeg/mpeg_colour.h"
#include "converter/mpeg/mpeg_headers.h"
#include "converter/mpeg/mpeg_slice.h"
#include "converter/mpeg/mpeg_stream_index.h"
#include "converter/mpeg/mpeg_video_kernels.h"
#include "converter/mpeg/stream_start_probe.h"
#include "host/threads/thread_api.h"

namespace reelpack {

struct MPEG_DECODER_CONTEXT {
  MPEG_BIT_STREAM stream;
  MPEG_SEQUENCE_HEADER sequence{};
  MPEG_PICTURE_HEADER picture{};
  int progressiveSequence = 1;

  MPEG_STREAM_INDEX* index = nullptr;
  bool canSeek = false;
  MPEG_GOP_ENTRY gop{};  // the last seek's GOP, its estimates kept up while decoding

  MPEG_PICTURE_POOL pool;
  MPEG_PICTURE* forward = nullptr;
  MPEG_PICTURE* backward = nullptr;

  int closedGopState = 0;
  MPEG_COLOUR_PARAMS colour{};
  MPEG_FRAME_INFO backwardInfo{};  // its number is the next display-order frame
  MPEG_OUTPUT_SLOT slot{};

  const MPEG_VIDEO_KERNELS* kernels = &videoKernels();
  int frameCount = 0;
  bool endsInsidePacket = false;
  // The stream ends without an end code, between packets, inside its last
  // picture: cut short where no packet shows it.
  bool endsInsidePicture = false;
  // The index's, from the count at open (MPEG_VIDEO_HANDLE).
  int wholeFramesIfCut = -1;
  std::int64_t damagedAt = -1;
  std::int64_t trailingZeros = 0;  // SYSTEM_STREAM_SURVEY::trailingZeros
  // Where the system stream lost bytes (SYSTEM_STREAM_SURVEY::lostAt).
  std::vector<std::int64_t> lostAt;
  // Where the current GOP's header (or the seek) began; in a file of one
  // stream, its first frame by its time code (-1 before one is read) and
  // the frame the backward reference shows by its temporal reference.
  std::int64_t gopAt = 0;
  int gopBase = -1;
  int backwardShownAt = -1;
  // Bytes lost since the GOP header took pictures with them when a picture
  // after them is counted to another frame than its time code and temporal
  // reference say: the pictures up to the next GOP header are passed over,
  // and the frames counted on from that header's time code, so the pictures
  // after the damage keep their times.
  bool passOverToGop = false;
  int rebaseTo = -1;  // that time code's frame until its I picture comes
  std::int32_t soundEndsEarlyMs = 0;
  int differingStream = 0;
  MPEG_PICTURE_FORMAT differingFormat{};
  int decodedPictures = 0;
  // File offsets of the pictures whose data did not decode cleanly.
  std::set<std::int64_t> damagedPictures;
  // Where the picture the end of the data cut off begins; -1 for none.
  std::int64_t cutPictureAt = -1;
  CRITICAL_SECTION lock;
  MPEG_MACROBLOCK_STATE macroblocks{};

  int& nextFrame() { return backwardInfo.number; }
};

namespace {

// A sound said to end more than this before its pictures has a damaged stamp.
constexpr std::int64_t kLongestSoundShortfall = 60 * kSystemClockTicksPerSecond;
// A request this many frames ahead is still reached by decoding forward.
constexpr int kForwardWindow = 10;

bool findStartCode(MPEG_BIT_STREAM& stream, std::uint32_t wanted) {
  while (bitsNextStartCode(stream)) {
    const std::uint32_t code = bitsGet(stream, 32);
    if (code == wanted) return true;
    if (bitsTell(stream) > kMpegHeaderSearchBytes) return false;
  }
  return false;
}

bool findStartCodeFrom(MPEG_BIT_STREAM& stream, std::int64_t at, std::uint32_t wanted) {
  bitsSeek(stream, at, 0);
  return findStartCode(stream, wanted);
}

void releaseReferences(MPEG_DECODER_CONTEXT& c) {
  pictureRelease(c.forward);
  pictureRelease(c.backward);
  c.forward = c.backward = nullptr;
}

void slotClear(MPEG_OUTPUT_SLOT& slot) {
  pictureRelease(slot.picture);
  slot = MPEG_OUTPUT_SLOT{};
}

// A frame leaves for output: its chroma is up-sampled beside the decoded
// samples (which stay usable for prediction) and it replaces the slot.
void outputFrame(MPEG_DECODER_CONTEXT& c, MPEG_PICTURE* picture, const MPEG_FRAME_INFO& info) {
  if (picture == nullptr) return;
  c.kernels->upsampleChroma(picture->planeCb, picture->width, picture->height);
  c.kernels->upsampleChroma(picture->planeCr, picture->width, picture->height);
  slotClear(c.slot);
  c.slot = MPEG_OUTPUT_SLOT{info, pictureRetain(picture), c.colour.width, c.colour.height};
}

// Coding order to display order: the new reference picture takes the
// backward place and the old backward one leaves as the next frame.
void advanceReferences(MPEG_DECODER_CONTEXT& c, MPEG_PICTURE* current, const MPEG_FRAME_INFO& info) {
  pictureRelease(c.forward);
  c.forward = c.backward;
  MPEG_FRAME_INFO leaving = c.backwardInfo;
  leaving.number = c.nextFrame();
  c.backward = pictureRetain(current);
  c.backwardInfo = info;
  // The new picture's number is provisional: the next frame after the one
  // leaving, fixed when it leaves in turn.
  c.nextFrame() = info.number + 1;
  if (c.forward != nullptr && leaving.pictureType == kPictureTypeI && leaving.number != c.gop.firstFrame) {
    // The last GOP's length is the estimate for this one.
    c.gop.count = leaving.number - c.gop.firstFrame;
    c.gop.firstFrame = leaving.number;
  }
  outputFrame(c, c.forward, leaving);
  c.closedGopState = c.closedGopState == 1 ? 2 : 0;
}

// The backward reference leaves at once (end of stream, broken link, new
// picture size); neither reference predicts what follows.
void flushReferences(MPEG_DECODER_CONTEXT& c) {
  MPEG_FRAME_INFO leaving = c.backwardInfo;
  leaving.number = c.nextFrame();
  if (c.backward != nullptr) {
    outputFrame(c, c.backward, leaving);
    ++c.nextFrame();
  }
  releaseReferences(c);
}

void setUpSequence(MPEG_DECODER_CONTEXT& c) {
  c.progressiveSequence = 1;
  colourParamsForPicture(c.sequence.horizontal_size, c.sequence.vertical_size, c.sequence.codedWidth, c.colour);
  macroblockSetSequence(c.macroblocks, c.sequence, *c.kernels->prediction, c.kernels->inverseDct);
}

// Whether the system stream lost bytes between two file offsets.
bool lostBetween(const MPEG_DECODER_CONTEXT& c, std::int64_t from, std::int64_t to) {
  const auto after = std::upper_bound(c.lostAt.begin(), c.lostAt.end(), from);
  return after != c.lostAt.end() && *after < to;
}

// The frame the picture just read shows by its GOP's time code.
int shownAt(const MPEG_DECODER_CONTEXT& c) { return c.gopBase + c.picture.temporal_reference; }

// Whether bytes lost before the picture just read took pictures with them:
// it, or the backward reference it sends out, would be counted to another
// frame than its time says.
bool picturesLost(const MPEG_DECODER_CONTEXT& c, std::int64_t pictureAt) {
  if (c.gopBase < 0 || !lostBetween(c, c.gopAt, pictureAt)) return false;
  if (c.picture.picture_coding_type == kPictureTypeB)
    return c.backward != nullptr && shownAt(c) != c.backwardInfo.number;
  return c.backward != nullptr && c.backwardShownAt != c.backwardInfo.number;
}

void decodePicture(MPEG_DECODER_CONTEXT& c) {
  const std::int64_t pictureAt = bitsTell(c.stream);
  parsePictureHeader(c.stream, c.progressiveSequence, c.picture);
  const int type = c.picture.picture_coding_type;
  if (type != kPictureTypeI && type != kPictureTypeP && type != kPictureTypeB) return;
  if (c.passOverToGop || picturesLost(c, pictureAt)) {
    c.passOverToGop = true;
    return;
  }
  // A P picture with nothing to predict from is passed over before it can
  // become a reference.
  if (type == kPictureTypeP && c.backward == nullptr) return;
  if (type == kPictureTypeB && (c.backward == nullptr || (c.forward == nullptr && c.closedGopState == 0))) return;
  MPEG_PICTURE* current = pictureCreate(c.sequence.codedWidth, c.sequence.codedHeight, &c.pool);
  if (current == nullptr) return;
  if (type == kPictureTypeI && c.rebaseTo >= 0) {
    // Nothing left to leave before it: counted as after a seek to its GOP,
    // never back over frames already shown.
    const int first = c.rebaseTo + c.picture.temporal_reference;
    if (c.backward == nullptr && first >= c.nextFrame()) c.nextFrame() = first - 1;
    c.rebaseTo = -1;
  }
  MPEG_FRAME_INFO info{c.nextFrame(), type, 0};
  if (type != kPictureTypeB) {
    advanceReferences(c, current, info);
    c.backwardShownAt = shownAt(c);
  }
  info.closedGopState = c.closedGopState;
  macroblockSetPicture(c.macroblocks, c.picture);
  // A B picture of a closed GOP without a forward reference predicts from
  // the backward one alone.
  const MPEG_REFERENCES references = type == kPictureTypeB
                                         ? MPEG_REFERENCES{c.forward ? c.forward : c.backward, c.backward, current}
                                         : MPEG_REFERENCES{c.forward, nullptr, current};
  decodeSlices(c.stream, c.macroblocks, references);
  ++c.decodedPictures;
  if (c.macroblocks.damaged) c.damagedPictures.insert(pictureAt);
  if (c.macroblocks.cutOff) c.cutPictureAt = pictureAt;
  if (type == kPictureTypeB) {
    outputFrame(c, current, info);
    ++c.nextFrame();
  }
  pictureRelease(current);
}

// A sequence header met while decoding.
void rereadSequence(MPEG_DECODER_CONTEXT& c) {
  MPEG_SEQUENCE_HEADER sequence;
  if (!parseSequenceHeader(c.stream, sequence)) return;
  if (sequence.hasSequenceExtension) {
    // Not MPEG-1 video from here on: treat it as the end.
    flushReferences(c);
    c.nextFrame() = -1;
    return;
  }
  if (sequence.codedWidth != c.sequence.codedWidth || sequence.codedHeight != c.sequence.codedHeight ||
      sequence.horizontal_size != c.sequence.horizontal_size || sequence.vertical_size != c.sequence.vertical_size)
    flushReferences(c);
  c.sequence = sequence;
  setUpSequence(c);
}

// Decoding starts afresh from the stream's position: the first frame to
// leave is firstFrame.
void startDecoding(MPEG_DECODER_CONTEXT& c, int firstFrame) {
  releaseReferences(c);
  slotClear(c.slot);
  c.backwardInfo = MPEG_FRAME_INFO{firstFrame - 1, 0, 0};
  c.closedGopState = 0;
  c.gopAt = bitsTell(c.stream);
  c.gopBase = -1;
  c.passOverToGop = false;
  c.rebaseTo = -1;
}

// As on a handle just opened: the next fetch seeks.
void resetDecoding(MPEG_DECODER_CONTEXT& c) {
  c.gop = MPEG_GOP_ENTRY{0, -1, 0};
  startDecoding(c, c.gop.firstFrame);
}

bool seekTo(MPEG_DECODER_CONTEXT& c, int frame) {
  if (!c.canSeek) return false;
  seekByFrame(&c.gop, c.index, frame);
  bitsSeek(c.stream, c.gop.position, 0);
  releaseReferences(c);
  if (c.gop.count == 0 || frame < c.gop.firstFrame) {
    // The stream stands anywhere: the next fetch seeks again.
    c.nextFrame() = -1;
    return false;
  }
  startDecoding(c, c.gop.firstFrame);
  return true;
}

bool holds(const MPEG_OUTPUT_SLOT& slot, int frame) { return slot.picture != nullptr && slot.info.number == frame; }

const MPEG_OUTPUT_SLOT* fetchLocked(MPEG_DECODER_CONTEXT& c, int frame) {
  if (holds(c.slot, frame)) return &c.slot;
  const int next = c.nextFrame();
  const bool forwardOnly =
      (c.backward != nullptr && next == frame) ||
      (0 < next && next < frame && frame < std::max(c.gop.firstFrame + c.gop.count, next + kForwardWindow));
  if (!forwardOnly && !seekTo(c, frame)) return nullptr;
  // The slot's frame lies before the one asked for: its picture goes back to
  // the pool before the next picture is made, so a decoder going forward
  // holds three pictures rather than four.
  slotClear(c.slot);
  while (frame >= c.nextFrame() && !holds(c.slot, frame)) {
    if (!bitsNextStartCode(c.stream)) {
      flushReferences(c);
      c.nextFrame() = -1;
      break;
    }
    const std::int64_t at = bitsTell(c.stream);
    const std::uint32_t code = bitsGet(c.stream, 32);
    if (code == kSequenceHeaderCode) {
      rereadSequence(c);
    } else if (code == kGroupStartCode) {
      MPEG_GOP_HEADER gop;
      parseGopHeader(c.stream, gop);
      c.closedGopState = gop.closed_gop;
      if (c.passOverToGop) {
        // The backward reference came before the loss: it leaves at its time.
        if (c.backward != nullptr) c.nextFrame() = std::max(c.nextFrame(), c.backwardShownAt);
        flushReferences(c);
        c.rebaseTo = gopFirstFrame(*c.index, gop.timeCode);
      } else if (gop.broken_link) {
        flushReferences(c);
      }
      c.passOverToGop = false;
      c.gopAt = at;
      // Time codes start again in each joined stream: there frames are only
      // counted.
      c.gopBase = c.index->joins.empty() ? gopFirstFrame(*c.index, gop.timeCode) : -1;
    } else if (code == kPictureStartCode) {
      decodePicture(c);
    }
  }
  return holds(c.slot, frame) ? &c.slot : nullptr;
}

void freeContext(MPEG_DECODER_CONTEXT* c) {
  slotClear(c->slot);
  releaseReferences(*c);
  poolFree(c->pool);
  indexFree(c->index);
  bitsCloseStream(c->stream);
  DeleteCriticalSection(&c->lock);
  delete c;
}

// Why a file without MPEG-1 video is refused: an MPEG-2 program stream (its
// packets cannot be read as MPEG-1 ones) is told by the '01' that follows its
// first pack code.
MpegOpenResult whyNoSystemStream(const char* path) {
  const std::unique_ptr<SYS_READER> reader = readerOpen(path);
  if (!reader) return kMpegUnreadable;
  if (reader->getBits(32) == 0x1BA && reader->peekBits(2) == 1) return kMpegProgramStreamIsMpeg2;
  return kMpegNoVideo;
}

MPEG_PICTURE_FORMAT pictureFormat(const MPEG_SEQUENCE_HEADER& sequence) {
  return {sequence.horizontal_size, sequence.vertical_size, sequence.frame_rate_code,
          mpegPixelAspect(sequence.aspect_ratio_information)};
}

bool sameFormat(const MPEG_PICTURE_FORMAT& a, const MPEG_PICTURE_FORMAT& b) {
  return a.width == b.width && a.height == b.height && a.frameRateCode == b.frameRateCode &&
         a.pixelAspect == b.pixelAspect;
}

// The sequence header that comes before the next picture.
bool nextSequenceHeader(MPEG_BIT_STREAM& stream, MPEG_SEQUENCE_HEADER& sequence) {
  while (bitsNextStartCode(stream)) {
    const std::uint32_t code = bitsGet(stream, 32);
    if (code == kSequenceHeaderCode) return parseSequenceHeader(stream, sequence);
    if (code == kPictureStartCode) return false;
  }
  return false;
}

// Each joined stream's first sequence header against the first stream's.
void compareJoinedStreams(MPEG_DECODER_CONTEXT& c) {
  const MPEG_PICTURE_FORMAT first = pictureFormat(c.sequence);
  const std::vector<std::int64_t>& joins = c.index->joins;
  for (std::size_t i = 0; i < joins.size(); ++i) {
    bitsSeek(c.stream, joins[i], 0);
    MPEG_SEQUENCE_HEADER sequence;
    if (!nextSequenceHeader(c.stream, sequence)) continue;
    if (!sameFormat(pictureFormat(sequence), first)) {
      c.differingStream = static_cast<int>(i) + 2;
      c.differingFormat = pictureFormat(sequence);
      return;
    }
  }
}

// Whether the data ends before the stream's last picture does: decoded to
// the end (and then forgotten, as a fetch would find it), its slices stop
// short of its last macroblock. A stream cut between packets inside a picture shows it no other way.
bool lastPictureIncomplete(MPEG_DECODER_CONTEXT& c) {
  const std::int64_t lastPicture = c.index->lastPictureAt;
  // Joined streams may change the picture on the way: the first one's stays.
  const MPEG_SEQUENCE_HEADER sequence = c.sequence;
  fetchLocked(c, c.frameCount - 1);
  resetDecoding(c);
  c.sequence = sequence;
  setUpSequence(c);
  const bool incomplete = c.cutPictureAt == lastPicture;
  c.damagedPictures.clear();
  c.decodedPictures = 0;
  return incomplete;
}

MPEG_DECODER_CONTEXT* createContext(const char* path, MpegOpenResult* result, const StopCheck& stop) {
  *result = kMpegUnknownExtension;
  if (!mpegHasKnownExtension(path)) return nullptr;
  auto* c = new (std::nothrow) MPEG_DECODER_CONTEXT;
  *result = kMpegOutOfMemory;
  if (c == nullptr) return nullptr;
  InitializeCriticalSection(&c->lock);
  auto refuse = [&](MpegOpenResult why) -> MPEG_DECODER_CONTEXT* {
    *result = why;
    freeContext(c);
    return nullptr;
  };
  if (!bitsOpenStream(path, c->stream, stop)) return refuse(whyNoSystemStream(path));
  if (!findStartCode(c->stream, kSequenceHeaderCode) || !parseSequenceHeader(c->stream, c->sequence)) {
    // Video packets without a sequence header: the one that held it was lost.
    const MpegOpenResult why = whyNoSystemStream(path);
    return refuse(why == kMpegNoVideo && findStartCodeFrom(c->stream, 0, kPictureStartCode) ? kMpegNoSequenceHeader
                                                                                            : why);
  }
  if (c->sequence.hasSequenceExtension) return refuse(kMpegVideoIsMpeg2);
  if (!findStartCode(c->stream, kPictureStartCode)) return refuse(kMpegNoVideo);
  parsePictureHeader(c->stream, 1, c->picture);
  if (c->picture.picture_coding_type == 4) return refuse(kMpegDPictures);

  bitsSeek(c->stream, 0, 0);
  c->index = indexCreate(c->stream, c->sequence, &c->progressiveSequence, 0);
  if (c->index == nullptr) return refuse(kMpegOutOfMemory);
  const SYSTEM_STREAM_SURVEY survey = surveySystemStream(path, stop);
  c->index->joins = survey.joins;
  for (std::size_t i = 0; i < survey.joins.size() && i < survey.framesBeforeJoins.size(); ++i) {
    const bool damagedBefore = !survey.lostAt.empty() && survey.lostAt.front() < survey.joins[i];
    c->index->framesBeforeJoins.push_back(damagedBefore ? survey.framesBeforeJoins[i] : -1);
  }
  c->endsInsidePacket = survey.endsInsidePacket;
  c->damagedAt = survey.damagedAt;
  c->trailingZeros = survey.trailingZeros;
  c->lostAt = survey.lostAt;
  // An end code shows the stream was written whole, whatever its sound.
  const std::int64_t shortfall = survey.soundShortfall.value_or(0);
  if (!survey.endCode && shortfall > 0 && shortfall <= kLongestSoundShortfall) {
    c->soundEndsEarlyMs = static_cast<std::int32_t>(shortfall * 1000 / kSystemClockTicksPerSecond);
  }
  bitsSeek(c->stream, 0, 0);
  // Damage in the first GOP is passed over as anywhere else.
  MPEG_GOP_ENTRY first;
  if (scanWholeGop(*c->index, first) > 0) {
    c->canSeek = true;
    c->frameCount = countFrames(*c->index);
    c->wholeFramesIfCut = c->index->wholeFramesIfCut;
  }
  compareJoinedStreams(*c);
  setUpSequence(*c);
  if (!survey.endCode && !c->endsInsidePacket && c->frameCount > 0 && c->wholeFramesIfCut >= 0 &&
      c->wholeFramesIfCut < c->frameCount)
    c->endsInsidePicture = lastPictureIncomplete(*c);
  bitsSeek(c->stream, 0, 0);
  resetDecoding(*c);
  *result = kMpegOpened;
  return c;
}

}  // namespace

bool mpegHasKnownExtension(const char* path) {
  if (path == nullptr) return false;
  const std::string_view name(path);
  const std::size_t dot = name.find_last_of(".\\/");
  if (dot == std::string_view::npos || name[dot] != '.') return false;
  const std::string_view extension = name.substr(dot);
  for (const std::string_view known : {".mpeg", ".mpg", ".mp2", ".dat", ".dah"}) {
    if (known.size() == extension.size() &&
        std::equal(known.begin(), known.end(), extension.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
      return true;
  }
  return false;
}

MPEG_VIDEO_HANDLE* mpegOpen(const char* path, MpegOpenResult* result, const StopCheck& stop) {
  MpegOpenResult why;
  MPEG_DECODER_CONTEXT* c = createContext(path, &why, stop);
  MPEG_VIDEO_HANDLE* handle = nullptr;
  if (c != nullptr) {
    handle = new (std::nothrow) MPEG_VIDEO_HANDLE{};
    if (handle == nullptr) {
      freeContext(c);
      why = kMpegOutOfMemory;
    } else {
      const MPEG_STREAM_INDEX* index = c->index;
      const bool cut = c->endsInsidePacket || c->endsInsidePicture;
      *handle = MPEG_VIDEO_HANDLE{c,
                                  c->frameCount,
                                  static_cast<std::uint32_t>(index->rateNumerator),
                                  static_cast<std::uint32_t>(index->rateDenominator),
                                  c->colour.width,
                                  c->colour.height,
                                  24,
                                  mpegPixelAspect(c->sequence.aspect_ratio_information),
                                  c->sequence.frame_rate_code,
                                  c->frameCount > 0 && cut ? c->wholeFramesIfCut : -1,
                                  c->endsInsidePacket ? 1 : 0,
                                  c->soundEndsEarlyMs,
                                  c->damagedAt,
                                  c->trailingZeros,
                                  static_cast<std::int32_t>(index->joins.size()) + 1,
                                  c->differingStream,
                                  c->differingFormat,
                                  0,
                                  nullptr,
                                  0,
                                  0};
    }
  }
  if (result != nullptr) *result = why;
  return handle;
}

const MPEG_OUTPUT_SLOT* mpegFetchPicture(MPEG_DECODER_CONTEXT* context, int frameNumber) {
  CriticalSectionLock hold(&context->lock);
  return fetchLocked(*context, frameNumber);
}

int mpegDecodedPictures(const MPEG_DECODER_CONTEXT* context) { return context->decodedPictures; }

void mpegResetDecoder(MPEG_VIDEO_HANDLE* handle) {
  MPEG_DECODER_CONTEXT& c = *handle->context;
  CriticalSectionLock hold(&c.lock);
  resetDecoding(c);
}

std::vector<std::int64_t> mpegDamagedPictures(const MPEG_VIDEO_HANDLE* handle) {
  MPEG_DECODER_CONTEXT& c = *handle->context;
  CriticalSectionLock hold(&c.lock);
  return {c.damagedPictures.begin(), c.damagedPictures.end()};
}

int mpegGetFrame(MPEG_VIDEO_HANDLE* handle) {
  if (handle == nullptr || handle->buffer == nullptr) return 0;
  MPEG_DECODER_CONTEXT& c = *handle->context;
  CriticalSectionLock hold(&c.lock);
  const MPEG_OUTPUT_SLOT* slot = fetchLocked(c, handle->frameNumber);
  if (slot == nullptr) return 0;
  // Checked against the picture about to be written, which a later sequence
  // header may have made larger than the one at open.
  const std::uint64_t rowBytes = 3 * static_cast<std::uint64_t>(slot->shownWidth);
  if (handle->stride < rowBytes ||
      handle->bufferSize < static_cast<std::uint64_t>(handle->stride) * static_cast<std::uint64_t>(slot->shownHeight))
    return 0;
  MPEG_COLOUR_PARAMS params;
  colourParamsForPicture(slot->shownWidth, slot->shownHeight, slot->picture->width, params);
  params.outStride = static_cast<int>(handle->stride);
  const MPEG_PICTURE& picture = *slot->picture;
  c.kernels->convert(picture.planeY, picture.planeCb, picture.planeCr, handle->buffer, params);
  return 1;
}

void mpegClose(MPEG_VIDEO_HANDLE* handle) {
  if (handle == nullptr) return;
  freeContext(handle->context);
  delete handle;
}

}  // namespace reelpack
