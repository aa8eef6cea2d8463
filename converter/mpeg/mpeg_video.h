// reelpack's MPEG-1 video decoder: opens the first video stream of an MPEG-1
// system stream (or of several joined end to end) and delivers any frame, in
// display order, as BGR24 rows. Only MPEG-1 video is taken; mpegOpen says why
// it refuses a file (MpegOpenResult). The handle also carries what the job
// checks before it writes anything: frame count, rate, pixel shape, whether
// the file was cut short or damaged, and the joined streams.
//
//   MPEG_VIDEO_HANDLE* video = mpegOpen(path, &result);  // null: refused
//   video->buffer = rows; video->stride = ...; video->bufferSize = ...;
//   video->frameNumber = n; mpegGetFrame(video);         // 1: frame n written
//   mpegClose(video);
//
// Prefixes of converter/mpeg/:
//   mpegOpen, mpegGetFrame, mpegClose, mpegFetchPicture, MPEG_VIDEO_HANDLE,
//     MPEG_OUTPUT_SLOT       this header: the decoder's calls and handle
//   parse*Header, mpegFrameRate, mpegPixelAspect
//                          sequence, GOP and picture headers (mpeg_headers)
//   stream*, readPacket, readSystemItem, surveySystemStream, PES_*, SYSTEM_*
//                          the system stream demultiplexer (mpeg_system_stream)
//   fileSource*, FILE_SOURCE, SYS_READER
//                          the byte layer under both readers (mpeg_byte_reader)
//   bits*, MPEG_BIT_STREAM the video bit reader (mpeg_bit_reader)
//   index*, MPEG_GOP_*     the frame index (mpeg_stream_index)
//   picture*, pool*        reference-counted pictures (mpeg_picture)
//   MPEG_* (the rest)      the records of the video stages, each in its
//                          stage's header (slice, block, reconstruct, kernels)
//   CSoundParts, CStream*Probe  where each joined stream's sound belongs
#pragma once

#include <cstdint>
#include <vector>

#include "converter/base/stop_check.h"
#include "converter/mpeg/mpeg_picture.h"

namespace reelpack {

struct MPEG_DECODER_CONTEXT;

// What a sequence header says of the picture.
struct MPEG_PICTURE_FORMAT {
  std::int32_t width;
  std::int32_t height;
  std::int32_t frameRateCode;
  double pixelAspect;
};

struct MPEG_VIDEO_HANDLE {
  MPEG_DECODER_CONTEXT* context;
  // Frames in display order; -1 when the index did not hold together, 0 when
  // none could be built (then only nothing can be fetched).
  std::int32_t frameCount;
  std::uint32_t rateNumerator;
  std::uint32_t rateDenominator;
  std::int32_t width;
  std::int32_t height;
  std::int32_t bitsPerPixel;   // 24
  double pixelAspect;          // a pixel's width over its height on screen
  std::int32_t frameRateCode;  // as the sequence header has it
  // Frames in display order a file cut short (its data ends inside a
  // packet, or between packets inside its last picture) keeps whole; -1 when
  // the file is whole or that is unknown.
  std::int32_t wholeFramesIfCut;
  // 1 when the file's data ends inside a packet or header: it was cut short.
  std::int32_t cutShort;
  // How many ms the sound of a stream without an end code ends before its
  // pictures (its last joined stream's), a sign of a cut between packets;
  // 0 when it does not or that is unknown.
  std::int32_t soundEndsEarlyMs;
  // The file offset of the first damage in the system stream
  // (SYSTEM_STREAM_SURVEY); -1 for none.
  std::int64_t damagedAt;
  // Zero bytes that end the file, passed over (SYSTEM_STREAM_SURVEY); 0 for
  // none.
  std::int64_t trailingZeros;
  // Streams joined end to end in the file (as `cat` joins them): 1 for one.
  std::int32_t joinedStreams;
  // The first joined stream whose picture differs from the first stream's
  // (2 for the second), or 0; then its picture.
  std::int32_t differingStream;
  MPEG_PICTURE_FORMAT differingFormat;
  // Set by the caller before mpegGetFrame.
  std::int32_t frameNumber;
  std::uint8_t* buffer;
  std::uint32_t stride;
  std::uint32_t bufferSize;
};

// Why mpegOpen refused a file.
enum MpegOpenResult {
  kMpegOpened = 0,
  kMpegUnknownExtension,
  kMpegUnreadable,  // missing, empty or not readable
  kMpegNoVideo,     // no video stream, or no sequence and picture header in it
  kMpegVideoIsMpeg2,
  kMpegProgramStreamIsMpeg2,  // an MPEG-2 program stream, not an MPEG-1 system stream
  kMpegDPictures,
  kMpegOutOfMemory,
  // The file holds video, but no sequence header within the first
  // kMpegHeaderSearchBytes (or before its end): the packet that held it was
  // lost, and nothing can be decoded without one.
  kMpegNoSequenceHeader,
};

// How far into the file mpegOpen looks for the first sequence header.
inline constexpr std::int64_t kMpegHeaderSearchBytes = 0x200000;

// Null when refused; *result (when given) says why. Once `stop` answers true
// the file reads as ended, for the open and every later fetch: the caller
// then throws the handle away.
MPEG_VIDEO_HANDLE* mpegOpen(const char* path, MpegOpenResult* result = nullptr, const StopCheck& stop = {});
// 1 when frame frameNumber was written to buffer: rows top to bottom,
// stride bytes apart, width pixels of blue, green, red each; the rest of a
// row is left alone. 0 (buffer untouched) for a missing buffer, a stride or
// size too small for the frame, or a frame that cannot be delivered.
int mpegGetFrame(MPEG_VIDEO_HANDLE* handle);
void mpegClose(MPEG_VIDEO_HANDLE* handle);

// ".mpeg", ".mpg", ".mp2", ".dat" or ".dah" in any case.
bool mpegHasKnownExtension(const char* path);

// What travels with a picture towards output.
struct MPEG_FRAME_INFO {
  int number;  // display order
  int pictureType;
  int closedGopState;
};

struct MPEG_OUTPUT_SLOT {
  MPEG_FRAME_INFO info;
  MPEG_PICTURE* picture;  // null when nothing is held
  int shownWidth;         // the sequence's picture size when it was output
  int shownHeight;
};

// The decoded picture of a display-order frame (planes as decoded, chroma
// also up-sampled), held until the next fetch; null when it cannot be had.
const MPEG_OUTPUT_SLOT* mpegFetchPicture(MPEG_DECODER_CONTEXT* context, int frameNumber);
// Pictures decoded since open.
int mpegDecodedPictures(const MPEG_DECODER_CONTEXT* context);
// Forgets what the handle decoded: the next frame is decoded from the start
// of its group of pictures, as on a handle just opened, so what it gives
// does not depend on the frames fetched before.
void mpegResetDecoder(MPEG_VIDEO_HANDLE* handle);
// Where the pictures this handle decoded whose data did not decode cleanly
// begin (file offsets, ascending): handles decoding the same file name the
// same picture by the same offset.
std::vector<std::int64_t> mpegDamagedPictures(const MPEG_VIDEO_HANDLE* handle);

}  // namespace reelpack
