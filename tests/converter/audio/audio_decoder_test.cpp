// The audio decoder object over system streams, its buffering modes and the
// WAVE image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "converter/audio/audio_decoder.h"
#include "host/memory/memory_api.h"
#include "tests/converter/audio/layer2_test_support.h"
#include "tests/converter/audio/system_stream_builder.h"
#include "tests/support/temp_dir_test.h"

using reelpack::BuildWaveImage;
using reelpack::CMpegAudioDecoder;
using reelpack::kLayer2FramePcmBytes;

using namespace layer2_test;

namespace {

// Each test builds an MPEG system stream around a Layer II payload in the temporary folder dir_,
// decodes it with CMpegAudioDecoder, and compares the PCM with DecodeElementaryStream's decoding
// of the bare payload.
class AudioDecoderTest : public TempDirTest {
 protected:
  // A system stream around payload, in packets of 2,000 bytes.
  std::string WriteStream(const std::string& name, const std::vector<std::uint8_t>& payload, bool endCode = true) {
    // Returns the host path of the written file, which the tests hand to the decoder's
    // constructor. With endCode false the stream is left without its end code.
    return dir_.WriteFile(name, AudioSystemStream(payload, endCode));
  }
};

// Two bytes per sample, in sample order, as DecodeFrames and the WAVE image lay PCM out. For
// example, three samples give six bytes.
std::vector<std::uint8_t> PcmBytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());  // the test machine is little-endian
  return bytes;
}

// Mode values 0, 1, 2 and 7 must all give the same PCM for one stream.
TEST_F(AudioDecoderTest, EveryModeGivesTheSamePcm) {
  const auto audio = ReadFileBytes(FixturePath("sine_stereo_44k.mp2"));
  const auto expected = PcmBytes(DecodeElementaryStream(audio));
  const std::string path = WriteStream("sine.mpg", audio);
  for (int mode : {0, 1, 2, 7}) {
    SCOPED_TRACE(mode);
    CMpegAudioDecoder decoder(path.c_str(), mode);
    decoder.StartStreaming();  // only mode 2 starts a thread
    std::vector<std::uint8_t> pcm;
    // A frame limit of 0xFFFFFFFF reads to the end in one call, so the call returns 1, the
    // finished result, rather than 0 for more to come.
    EXPECT_EQ(decoder.DecodeFrames(&pcm, 0xFFFFFFFFu), 1);
    EXPECT_EQ(pcm, expected);
  }
}

// Mode 2 is run with thread creation made to fail, over a payload twenty copies long. The decoder
// must still deliver every frame, filling its buffer from the calling thread.
TEST_F(AudioDecoderTest, StreamingModeWithoutItsThreadRefillsItself) {
  const auto audio = ReadFileBytes(FixturePath("sine_stereo_44k.mp2"));
  std::vector<std::uint8_t> payload;
  for (int i = 0; i < 20; ++i) payload.insert(payload.end(), audio.begin(), audio.end());
  CMpegAudioDecoder decoder(WriteStream("long.mpg", payload).c_str(), 2);
  // This is armed before StartStreaming, so it is the refill thread's creation that fails.
  HostFailThreadCreation(1);
  decoder.StartStreaming();
  std::vector<std::uint8_t> pcm;
  EXPECT_EQ(decoder.DecodeFrames(&pcm, 0xFFFFFFFFu), 1);
  EXPECT_EQ(pcm, PcmBytes(DecodeElementaryStream(payload)));
}

// Five frames and then steps of three must join up to the whole decode, both with and without the
// end code. A return of 0 means frames remain.
TEST_F(AudioDecoderTest, DecodesInStepsWithAndWithoutEndCode) {
  const auto audio = ReadFileBytes(FixturePath("sine_joint_44k.mp2"));
  const auto expected = PcmBytes(DecodeElementaryStream(audio));
  for (bool endCode : {true, false}) {
    SCOPED_TRACE(endCode);
    CMpegAudioDecoder decoder(WriteStream("joint.mpg", audio, endCode).c_str(), 0);
    std::vector<std::uint8_t> pcm;
    EXPECT_EQ(decoder.DecodeFrames(&pcm, 5), 0);
    // Five frames give exactly five times kLayer2FramePcmBytes, so each call adds whole frames
    // only.
    EXPECT_EQ(pcm.size(), 5 * kLayer2FramePcmBytes);
    // The loop ends once DecodeFrames returns 1. The last step may add fewer than three frames.
    while (decoder.DecodeFrames(&pcm, 3) == 0) {
    }
    EXPECT_EQ(pcm, expected);
    EXPECT_EQ(decoder.DecodeFrames(&pcm, 1), 1);  // finished stays finished
  }
}

// The 44-byte header is checked field by field. The RIFF size is the data size plus 36. A 16-byte
// fmt chunk follows, with format 1, two channels and 48000 Hz. The byte rate is 4 × 48000 because
// a 16-bit stereo frame is 4 bytes, block align is 4 and there are 16 bits per sample. Then comes
// the data chunk and its PCM.
TEST_F(AudioDecoderTest, WaveImageHeader) {
  const auto audio = ReadFileBytes(FixturePath("sine_stereo_48k.mp2"));
  const auto expected = PcmBytes(DecodeElementaryStream(audio));
  CMpegAudioDecoder decoder(WriteStream("48k.mpg", audio).c_str(), 1);
  std::uint32_t size = 0;
  // The caller owns the returned image and releases it with LocalFree, as at the end of the test.
  std::uint8_t* image = BuildWaveImage(&decoder, &size);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(size, expected.size());
  // The data holds only whole decoded frames.
  EXPECT_EQ(size % kLayer2FramePcmBytes, 0u);
  EXPECT_EQ(std::memcmp(image, "RIFF", 4), 0);
  EXPECT_EQ(ReadLe32(image + 4), size + 36);
  EXPECT_EQ(std::memcmp(image + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(ReadLe32(image + 16), 16u);
  EXPECT_EQ(ReadLe16(image + 20), 1);
  EXPECT_EQ(ReadLe16(image + 22), 2);
  EXPECT_EQ(ReadLe32(image + 24), 48000u);
  EXPECT_EQ(ReadLe32(image + 28), 4u * 48000);
  EXPECT_EQ(ReadLe16(image + 32), 4);
  EXPECT_EQ(ReadLe16(image + 34), 16);
  EXPECT_EQ(std::memcmp(image + 36, "data", 4), 0);
  EXPECT_EQ(ReadLe32(image + 40), size);
  EXPECT_EQ(std::memcmp(image + 44, expected.data(), size), 0);
  LocalFree(image);
}

// The first frame comes after more bytes than the streaming modes buffer at
// construction: the WAVE image still takes its format from that frame.
TEST_F(AudioDecoderTest, FormatOfAFirstFrameBeyondTheFirstFill) {
  const auto audio = ReadFileBytes(FixturePath("sine_stereo_48k.mp2"));
  const auto expected = PcmBytes(DecodeElementaryStream(audio));
  // 300,000 zero bytes come before the first frame. The decoder skips them, and the PCM must still
  // equal the bare decode, so the zeros add no silence.
  std::vector<std::uint8_t> payload(300000, 0);
  payload.insert(payload.end(), audio.begin(), audio.end());
  const std::string path = WriteStream("late.mpg", payload);
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    CMpegAudioDecoder decoder(path.c_str(), mode);
    // StartStreaming is called in every mode, and the image must come out the same in each.
    decoder.StartStreaming();
    std::uint32_t size = 0;
    std::uint8_t* image = BuildWaveImage(&decoder, &size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ReadLe16(image + 22), 2);
    EXPECT_EQ(ReadLe32(image + 24), 48000u);
    EXPECT_EQ(ReadLe32(image + 28), 4u * 48000);
    EXPECT_EQ(ReadLe16(image + 32), 4);
    ASSERT_EQ(size, expected.size());
    EXPECT_EQ(std::memcmp(image + 44, expected.data(), size), 0);
    LocalFree(image);
  }
}

// A mono source comes out as stereo. Format() already reports two channels at 44100 Hz right after
// construction, before any decoding.
TEST_F(AudioDecoderTest, MonoSourceFillsBothChannels) {
  const auto audio = ReadFileBytes(FixturePath("sine_mono_44k.mp2"));
  CMpegAudioDecoder decoder(WriteStream("mono.mpg", audio).c_str(), 1);
  EXPECT_EQ(decoder.Format().nChannels, 2);
  EXPECT_EQ(decoder.Format().nSamplesPerSec, 44100u);
  std::uint32_t size = 0;
  std::uint8_t* image = BuildWaveImage(&decoder, &size);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(size, PcmBytes(DecodeElementaryStream(audio)).size());
  EXPECT_GT(size, 0u);
  EXPECT_EQ(ReadLe16(image + 22), 2);
  // This steps 4 bytes, one stereo frame, at a time from offset 44, and requires the left and
  // right 16-bit values of each frame to be equal.
  for (std::uint32_t at = 44; at < 44 + size; at += 4) ASSERT_EQ(ReadLe16(image + at), ReadLe16(image + at + 2)) << at;
  LocalFree(image);
}

// A missing file and an empty payload both give a bare header with a RIFF size of 36 and a data
// size of 0. size starts at 1 so that its reset to 0 is seen.
TEST_F(AudioDecoderTest, MissingFileOrNoAudioGivesAnEmptyImage) {
  for (const std::string& path : {dir_.HostPath("missing.mpg"), WriteStream("none.mpg", {})}) {
    SCOPED_TRACE(path);
    CMpegAudioDecoder decoder(path.c_str(), 1);
    std::uint32_t size = 1;
    std::uint8_t* image = BuildWaveImage(&decoder, &size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ReadLe32(image + 4), 36u);
    EXPECT_EQ(ReadLe32(image + 40), 0u);
    LocalFree(image);
  }
}

TEST_F(AudioDecoderTest, SkipsGarbageOtherLayersAndACutLastFrame) {
  const auto audio = ReadFileBytes(FixturePath("sine_stereo_44k.mp2"));
  const auto expected = PcmBytes(DecodeElementaryStream(audio));
  const std::size_t frameBytes = 626;  // 192 kbit/s at 44.1 kHz without padding
  std::vector<std::uint8_t> payload(audio.begin(), audio.begin() + frameBytes);
  payload.insert(payload.end(), {0x12, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x7E});
  payload.insert(payload.end(), {0xFF, 0xFF, 0xA0, 0x00, 0x55, 0x55});  // a Layer I header and junk
  payload.insert(payload.end(), {0xFF, 0xFB, 0xA0, 0x00, 0x55, 0x55});  // a Layer III header and junk
  payload.insert(payload.end(), {0xFF, 0xF5, 0x00, 0x00});              // free format: refused
  payload.insert(payload.end(), audio.begin() + frameBytes, audio.end());
  payload.insert(payload.end(), audio.begin(), audio.begin() + 300);  // half a frame at the end
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CMpegAudioDecoder decoder(WriteStream("garbled.mpg", payload).c_str(), mode);
    std::vector<std::uint8_t> pcm;
    EXPECT_EQ(decoder.DecodeFrames(&pcm, 0xFFFFFFFFu), 1);
    EXPECT_EQ(pcm, expected);
    // Skipped bytes and headers are not reported as lost frames.
    EXPECT_TRUE(decoder.Losses().empty());
  }
}

// Frames lost to damage are said and stand as silence, so the sound after
// them stays in time; stray bytes between frames lose nothing.
TEST_F(AudioDecoderTest, DamagedFramesAreCountedAndLeftSilent) {
  const auto audio = ReadFileBytes(FixturePath("sine_stereo_44k.mp2"));
  const auto expected = PcmBytes(DecodeElementaryStream(audio));
  const std::size_t frameBytes = 626;  // 192 kbit/s at 44.1 kHz without padding
  ASSERT_GE(audio.size(), 12 * frameBytes);
  // Each case lists the frames whose sync is broken and the expected losses as start frame and
  // count. Neighbouring frames 5 and 6 merge into one loss of two frames, while frames 3 and 9
  // give two separate losses.
  const struct {
    const char* what;
    std::vector<std::size_t> brokenSyncs;                     // frames whose sync word is damaged
    std::vector<std::pair<std::size_t, std::size_t>> losses;  // in frames: where each starts, how many
  } cases[] = {
      {"one frame", {5}, {{5, 1}}}, {"two frames running", {5, 6}, {{5, 2}}}, {"two apart", {3, 9}, {{3, 1}, {9, 1}}}};
  for (const auto& c : cases) {
    for (int mode : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
      std::vector<std::uint8_t> payload = audio;
      // This flips bit 0x20 of the second byte of each chosen frame, at frame × 626 + 1.
      for (const std::size_t frame : c.brokenSyncs) payload[frame * frameBytes + 1] ^= 0x20;
      CMpegAudioDecoder decoder(WriteStream("damaged.mpg", payload).c_str(), mode);
      std::vector<std::uint8_t> pcm;
      EXPECT_EQ(decoder.DecodeFrames(&pcm, 0xFFFFFFFFu), 1);
      ASSERT_EQ(decoder.Losses().size(), c.losses.size());
      for (std::size_t i = 0; i < c.losses.size(); ++i) {
        // Losses are given in PCM bytes. For example, a loss at frame 5 starts at 5 ×
        // kLayer2FramePcmBytes.
        EXPECT_EQ(decoder.Losses()[i].pcmAt, c.losses[i].first * kLayer2FramePcmBytes);
        EXPECT_EQ(decoder.Losses()[i].pcmBytes, c.losses[i].second * kLayer2FramePcmBytes);
      }
      // The total length matches the clean decode because each lost frame stands as a frame of
      // zero bytes.
      ASSERT_EQ(pcm.size(), expected.size());
      const std::size_t first = c.brokenSyncs.front() * kLayer2FramePcmBytes;
      // Everything before the first damaged frame is unchanged.
      EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + static_cast<long>(first), expected.begin()));
      for (const std::size_t frame : c.brokenSyncs) {
        const auto at = pcm.begin() + static_cast<long>(frame * kLayer2FramePcmBytes);
        EXPECT_TRUE(std::all_of(at, at + kLayer2FramePcmBytes, [](std::uint8_t b) { return b == 0; })) << frame;
      }
    }
  }
}

TEST_F(AudioDecoderTest, PayloadOverEightMegabytes) {
  // Silent frames of 384 kbit/s at 32 kHz (1,728 bytes, all allocations 0)
  // to pass 8 MiB, then the sine: a carried state of silence leaves the
  // sine's decoding as it is alone.
  std::vector<std::uint8_t> silentFrame(1728, 0);
  const std::uint8_t header[4] = {0xFF, 0xFD, 0xE8, 0x00};
  std::memcpy(silentFrame.data(), header, 4);
  std::vector<std::uint8_t> payload;
  // 8,388,608 / 1728 is 4854 in integer division, plus 100 gives 4954 frames. That is 8,560,512
  // bytes, past 8 MiB.
  const std::size_t silentFrames = 8 * 1024 * 1024 / 1728 + 100;
  for (std::size_t i = 0; i < silentFrames; ++i) payload.insert(payload.end(), silentFrame.begin(), silentFrame.end());
  const auto audio = ReadFileBytes(FixturePath("sine_stereo_44k.mp2"));
  payload.insert(payload.end(), audio.begin(), audio.end());
  const auto sine = PcmBytes(DecodeElementaryStream(audio));
  const std::string path = WriteStream("large.mpg", payload);
  // Mode 1 and then mode 0 read the same file.
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    CMpegAudioDecoder decoder(path.c_str(), mode);
    // The format comes from the first frame, which is a silent 32 kHz one, even though the sine
    // after it is 44.1 kHz.
    EXPECT_EQ(decoder.Format().nSamplesPerSec, 32000u);
    std::uint32_t size = 0;
    std::uint8_t* image = BuildWaveImage(&decoder, &size);
    ASSERT_NE(image, nullptr);
    // Every frame adds kLayer2FramePcmBytes whatever its rate, so nothing is resampled when the
    // rate changes.
    ASSERT_EQ(size, silentFrames * kLayer2FramePcmBytes + sine.size());
    const std::uint8_t* pcm = image + 44;
    EXPECT_TRUE(std::all_of(pcm, pcm + silentFrames * kLayer2FramePcmBytes, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(std::memcmp(pcm + silentFrames * kLayer2FramePcmBytes, sine.data(), sine.size()), 0);
    LocalFree(image);
  }
}

// A mode-2 decoder, its thread started and only three frames read from a 40-copy payload, must
// come apart cleanly on reset.
TEST_F(AudioDecoderTest, StreamingDecoderStopsItsThreadOnDestruction) {
  const auto audio = ReadFileBytes(FixturePath("sine_stereo_44k.mp2"));
  std::vector<std::uint8_t> payload;
  for (int i = 0; i < 40; ++i) payload.insert(payload.end(), audio.begin(), audio.end());
  const std::string path = WriteStream("long.mpg", payload);
  auto decoder = std::make_unique<CMpegAudioDecoder>(path.c_str(), 2);
  decoder->StartStreaming();
  std::vector<std::uint8_t> pcm;
  EXPECT_EQ(decoder->DecodeFrames(&pcm, 3), 0);
  EXPECT_EQ(pcm.size(), 3 * kLayer2FramePcmBytes);
  decoder.reset();  // stops the refill thread mid-stream
}

}  // namespace
