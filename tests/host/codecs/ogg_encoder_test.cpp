// The Ogg Vorbis encoder the converter links in, checked against oggdec.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "host/codecs/ogg_encode_api.h"
#include "host/memory/memory_api.h"
#include "tests/host/codecs/pcm_format.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pcm_signal.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

// On success the encoder returns a buffer of size bytes that the caller releases with LocalFree;
// it is copied out and freed at once. A null return must leave size at 0 and gives an empty
// vector, which the refusal tests look for.
std::vector<std::uint8_t> Encode(float quality, const WAVEFORMATEX& format, const std::vector<std::uint8_t>& pcm) {
  DWORD size = static_cast<DWORD>(pcm.size());
  void* file = GetOggEncodeProcessMemory(quality, &format, pcm.data(), &size);
  if (file == nullptr) {
    EXPECT_EQ(size, 0u);
    return {};
  }
  const auto* bytes = static_cast<const std::uint8_t*>(file);
  std::vector<std::uint8_t> out(bytes, bytes + size);
  LocalFree(file);
  return out;
}

TEST(OggEncoder, WholeFileDecodesToTheInputLengthAndTone) {
  ScopedTempDir dir("ogg_encoder");
  struct Case {
    WORD channels;
    DWORD rate;
  } cases[] = {{2, 44100}, {1, 22050}};
  for (const Case& c : cases) {
    // One second plus 123 frames: the decoded length must equal this exactly, so the stream has to
    // mark its true end rather than a rounded one.
    const std::size_t frames = c.rate + 123;
    const auto samples =
        pcm_signal::Tones(std::vector<double>(c.channels, 1000.0), static_cast<int>(c.rate), frames, 0.5);
    const auto file = Encode(0.6f, PcmFormat(c.channels, c.rate), pcm_signal::Bytes(samples));
    // 58 bytes is the first page: the 27-byte page header, one lacing byte and the 30-byte
    // identification header.
    ASSERT_GT(file.size(), 58u);
    EXPECT_EQ(std::memcmp(file.data(), "OggS", 4), 0);
    // The identification header: packet type 1, "vorbis", version, channels, rate.
    EXPECT_EQ(std::memcmp(file.data() + 28, "\x01vorbis", 7), 0);
    // 28 plus the 7 bytes above plus a 4-byte version puts channels at 39. The rate is
    // little-endian from 40, and only its three low bytes are read, enough for any rate below
    // 16777216.
    EXPECT_EQ(file[39], c.channels);
    EXPECT_EQ(file[40] | (file[41] << 8) | (file[42] << 16), static_cast<int>(c.rate));
    dir.WriteFile("track.ogg", file);
    // oggdec writes raw 16-bit signed little-endian samples, the same layout the input was built
    // in, so Samples can read them back.
    ASSERT_TRUE(pcm_signal::Run("oggdec -Q -R -b 16 -e 0 -s 1 -o " + dir.HostPath("track.raw") + " " +
                                dir.HostPath("track.ogg")));
    const auto decoded = pcm_signal::Samples(ReadFileBytes(dir.HostPath("track.raw")));
    EXPECT_EQ(decoded.size(), samples.size());
    // Only channel 0 is compared; the lossy tone must come back above 30 dB.
    EXPECT_GT(
        pcm_signal::SnrDb(pcm_signal::Channel(decoded, c.channels, 0), pcm_signal::Channel(samples, c.channels, 0)),
        30.0);
  }
}

// Two encodings of the same PCM at the same quality must match byte for byte, so nothing in the
// stream may vary between runs.
TEST(OggEncoder, EqualInputGivesEqualBytes) {
  const auto pcm = pcm_signal::Bytes(pcm_signal::Tones({700.0, 900.0}, 44100, 20000, 0.3));
  const auto first = Encode(0.3f, PcmFormat(2, 44100), pcm);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Encode(0.3f, PcmFormat(2, 44100), pcm), first);
}

// PCM pulled from memory, the file taken until `room` bytes have come.
struct PulledEncoding {
  const std::vector<std::uint8_t>* pcm;
  // Limit on the bytes WritePulled accepts in total; SIZE_MAX means no limit.
  std::size_t room;
  // Read position in *pcm.
  std::size_t at = 0;
  std::vector<std::uint8_t> file;
};

// Hands out up to bytes bytes from at; returns fewer at the end and 0 after it.
DWORD ReadPulled(void* context, void* buffer, DWORD bytes) {
  auto* p = static_cast<PulledEncoding*>(context);
  const std::size_t count = std::min(static_cast<std::size_t>(bytes), p->pcm->size() - p->at);
  std::memcpy(buffer, p->pcm->data() + p->at, count);
  p->at += count;
  return static_cast<DWORD>(count);
}

// Refuses a block that would take the file past room and keeps none of it, so file never grows
// beyond room.
BOOL WritePulled(void* context, const void* data, DWORD bytes) {
  auto* p = static_cast<PulledEncoding*>(context);
  if (p->file.size() + bytes > p->room) return FALSE;
  const auto* from = static_cast<const std::uint8_t*>(data);
  p->file.insert(p->file.end(), from, from + bytes);
  return TRUE;
}

// Pulled and pushed in pieces, the file is the one the whole PCM in memory
// gives; a write that fails ends the encoding as a failure.
TEST(OggEncoder, PulledPcmGivesTheWholeFilesBytesAndAFailedWriteFails) {
  const WAVEFORMATEX format = PcmFormat(2, 44100);
  // 30011 frames, so the total does not split into equal reads.
  const auto pcm = pcm_signal::Bytes(pcm_signal::Tones({700.0, 900.0}, 44100, 30011, 0.3));
  // The in-memory result is the reference the pulled encoding must reproduce.
  const auto whole = Encode(0.4f, format, pcm);
  ASSERT_FALSE(whole.empty());
  // With no limit the call must succeed with identical bytes; with half the whole file's size a
  // write must fail and the call return FALSE.
  for (const std::size_t room : {SIZE_MAX, whole.size() / 2}) {
    PulledEncoding pulled{&pcm, room, 0, {}};
    const BOOL encoded = OggEncodeProcessStream(0.4f, &format, {&ReadPulled, &WritePulled, nullptr, &pulled});
    EXPECT_EQ(encoded, room == SIZE_MAX ? TRUE : FALSE);
    if (room == SIZE_MAX) {
      EXPECT_EQ(pulled.file, whole);
    }
    EXPECT_LE(pulled.file.size(), room);
  }
}

// 8-bit, three channels, 4000 Hz and quality 1.5 are refused. -0.1 and 1.0 are accepted, so 1.0 is
// inside the range and -0.1 is not below it.
TEST(OggEncoder, RefusesFormatsQualitiesAndStops) {
  const auto pcm = pcm_signal::Bytes(pcm_signal::Tones({700.0}, 22050, 20000, 0.3));
  WAVEFORMATEX eightBit = PcmFormat(1, 22050);
  eightBit.wBitsPerSample = 8;
  EXPECT_TRUE(Encode(0.5f, eightBit, pcm).empty());
  EXPECT_TRUE(Encode(0.5f, PcmFormat(3, 22050), pcm).empty());
  EXPECT_TRUE(Encode(0.5f, PcmFormat(1, 4000), pcm).empty());
  EXPECT_TRUE(Encode(1.5f, PcmFormat(1, 22050), pcm).empty());
  EXPECT_FALSE(Encode(-0.1f, PcmFormat(1, 22050), pcm).empty());
  EXPECT_FALSE(Encode(1.0f, PcmFormat(1, 22050), pcm).empty());

  int asked = 0;
  DWORD size = static_cast<DWORD>(pcm.size());
  const WAVEFORMATEX format = PcmFormat(1, 22050);
  // Counts its calls through the context and asks to stop on the third. The encoder must then
  // return null with size 0 and call it no more, leaving asked at 3.
  const auto stopAtThird = [](void* context) { return ++*static_cast<int*>(context) == 3; };
  EXPECT_EQ(GetOggEncodeProcessMemory(0.5f, &format, pcm.data(), &size, stopAtThird, &asked), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(asked, 3);
}

}  // namespace
