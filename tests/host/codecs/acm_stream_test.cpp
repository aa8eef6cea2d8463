// The rate and channel conversion behind the platform's ACM calls.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/codecs/acm_api.h"
#include "tests/host/codecs/pcm_format.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pcm_signal.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

// Converts the samples in blocks of blockFrames source frames (0: one call),
// checking that the output never passes acmStreamSize's length.
std::vector<std::int16_t> Convert(const WAVEFORMATEX& from, const WAVEFORMATEX& to,
                                  const std::vector<std::int16_t>& samples, std::size_t blockFrames = 0) {
  HACMSTREAM stream = nullptr;
  EXPECT_EQ(acmStreamOpen(&stream, nullptr, &from, &to, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
  std::vector<std::uint8_t> source = pcm_signal::Bytes(samples);
  DWORD capacity = 0;
  EXPECT_EQ(acmStreamSize(stream, static_cast<DWORD>(source.size()), &capacity, ACM_STREAMSIZEF_SOURCE),
            MMSYSERR_NOERROR);
  // The capacity must be a whole number of destination frames.
  EXPECT_EQ(capacity % to.nBlockAlign, 0u);
  std::vector<std::uint8_t> out(capacity);
  // For example, 4410 stereo 16-bit frames make 4410 × 4 = 17640 bytes per call; 0 sends the whole
  // source at once.
  const std::size_t block = blockFrames ? blockFrames * from.nBlockAlign : source.size();
  std::size_t used = 0;
  std::size_t at = 0;
  do {
    // The last block may be shorter than the others.
    const std::size_t count = std::min(block, source.size() - at);
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof(header);
    header.pbSrc = source.data() + at;
    header.cbSrcLength = static_cast<DWORD>(count);
    // Each call writes after the output produced so far and is offered all the capacity still
    // left.
    header.pbDst = out.data() + used;
    header.cbDstLength = static_cast<DWORD>(out.size() - used);
    EXPECT_EQ(acmStreamPrepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
    const bool last = at + count == source.size();
    // Every block except the last carries ACM_STREAMCONVERTF_BLOCKALIGN. The length test expects
    // the full rounded output once the last block, sent without the flag, is converted.
    EXPECT_EQ(acmStreamConvert(stream, &header, last ? 0 : ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    // Every source byte offered must be taken.
    EXPECT_EQ(header.cbSrcLengthUsed, count);
    EXPECT_EQ(acmStreamUnprepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
    used += header.cbDstLengthUsed;
    at += count;
  } while (at < source.size());
  EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
  // Trims to the bytes actually produced before turning them back into samples.
  out.resize(used);
  return pcm_signal::Samples(out);
}

TEST(AcmStream, RefusesWhatIsNotSixteenBitPcmOfOneOrTwoChannelsInRange) {
  const WAVEFORMATEX good = PcmFormat(2, 44100);
  const WAVEFORMATEX bad[] = {PcmFormat(2, 44100, 16, 2), PcmFormat(2, 44100, 8), PcmFormat(3, 44100),
                              PcmFormat(0, 44100),        PcmFormat(1, 7999),     PcmFormat(1, 96001)};
  for (const WAVEFORMATEX& format : bad) {
    // Starts non-null so the check below shows a refused open clears the handle.
    HACMSTREAM stream = reinterpret_cast<HACMSTREAM>(1);
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, &format, &good, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, &good, &format, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
  }
  HACMSTREAM stream = nullptr;
  // 8000 and 96000 Hz are accepted, just inside the refused 7999 and 96001.
  const WAVEFORMATEX edges[] = {PcmFormat(1, 8000), PcmFormat(2, 96000)};
  for (const WAVEFORMATEX& format : edges) {
    ASSERT_EQ(acmStreamOpen(&stream, nullptr, &format, &good, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
  }
}

TEST(AcmStream, LengthIsTheRoundedRateRatioForEachRatePair) {
  struct Case {
    DWORD from, to;
    WORD fromChannels, toChannels;
  } cases[] = {{44100, 22050, 2, 1}, {44100, 44100, 2, 1}, {48000, 44100, 2, 2}, {32000, 22050, 2, 1},
               {48000, 22050, 1, 2}, {22050, 44100, 2, 2}, {32000, 44100, 1, 1}, {44100, 22050, 2, 2}};
  for (const Case& c : cases) {
    // Frame counts of 1, 999 and 44101 make the rounding visible.
    for (std::size_t frames : {1u, 999u, 44101u}) {
      const auto samples =
          pcm_signal::Tones(std::vector<double>(c.fromChannels, 440.0), static_cast<int>(c.from), frames, 0.5);
      const auto out = Convert(PcmFormat(c.fromChannels, c.from), PcmFormat(c.toChannels, c.to), samples);
      // The expected frame count is frames × to / from, rounded half up. For 999 frames from 44100
      // to 22050 Hz: (22027950 + 22050) / 44100 = 500. For 1 frame from 48000 to 22050 Hz: 46050 /
      // 48000 = 0, so no output.
      const std::size_t expected = (frames * c.to + c.from / 2) / c.from;
      EXPECT_EQ(out.size(), expected * c.toChannels) << c.from << " -> " << c.to << ", " << frames << " frames";
    }
  }
}

TEST(AcmStream, BlocksGiveTheSameOutputAsOneCall) {
  const auto samples = pcm_signal::Tones({1000.0, 1500.0}, 44100, 30000, 0.7);
  const WAVEFORMATEX from = PcmFormat(2, 44100);
  const WAVEFORMATEX to = PcmFormat(1, 22050);
  const auto whole = Convert(from, to, samples);
  // 777 does not divide 30000 frames, so the last block is short. The blocks must still join with
  // no seam.
  EXPECT_EQ(Convert(from, to, samples, 4410), whole);
  EXPECT_EQ(Convert(from, to, samples, 777), whole);
}

TEST(AcmStream, ChannelsAreMixedAsTheRoundedMeanAndCopied) {
  // Pairs are averaged and rounded half away from zero: (3+4)/2 gives 4, (-3-4)/2 gives -4, and
  // (1-2)/2 gives -1. Full-scale pairs give 32767 and -32768 without overflow, and 32767 with
  // -32768 gives -1.
  const std::vector<std::int16_t> stereo = {3, 4, -3, -4, 1, -2, 32767, 32767, -32768, -32768, 32767, -32768};
  EXPECT_EQ(Convert(PcmFormat(2, 22050), PcmFormat(1, 22050), stereo),
            (std::vector<std::int16_t>{4, -4, -1, 32767, -32768, -1}));
  // Going from mono to stereo copies each sample into both channels.
  const std::vector<std::int16_t> mono = {5, -7, 32767};
  EXPECT_EQ(Convert(PcmFormat(1, 22050), PcmFormat(2, 22050), mono),
            (std::vector<std::int16_t>{5, 5, -7, -7, 32767, 32767}));
}

TEST(AcmStream, KeepsTheToneAndRemovesWhatTheTargetCannotHold) {
  // 1 kHz and 15 kHz at 44,100 Hz down to 22,050 Hz: 15 kHz lies above the
  // new Nyquist frequency and would fold to 7,050 Hz.
  std::vector<std::int16_t> samples = pcm_signal::Tones({1000.0}, 44100, 44100, 0.4);
  const auto high = pcm_signal::Tones({15000.0}, 44100, 44100, 0.4);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(samples[i] + high[i]);
  // Channel with a count of 1 takes the only channel of the mono output.
  const auto out = pcm_signal::Channel(Convert(PcmFormat(1, 44100), PcmFormat(1, 22050), samples), 1, 0);
  const double tone = pcm_signal::ToneLevelDb(out, 22050, 1000.0);
  // The 1 kHz tone must keep its level, within 0.5 dB of 20·log10(0.4), about -7.96 dB.
  EXPECT_NEAR(tone, 20 * std::log10(0.4), 0.5);
  // Both 7050 Hz (22050 - 15000) and 3975 Hz (15000 - 11025) must stay more than 60 dB below the
  // tone.
  EXPECT_LT(pcm_signal::ToneLevelDb(out, 22050, 7050.0) - tone, -60.0);
  EXPECT_LT(pcm_signal::ToneLevelDb(out, 22050, 15000.0 - 11025.0) - tone, -60.0);
}

TEST(AcmStream, MatchesSoxWithinSeventyDecibels) {
  ScopedTempDir dir("acm_sox");
  // Two seconds of a stereo signal, one tone per channel, used as sox's input and as ours.
  const auto samples = pcm_signal::Tones({1000.0, 1500.0}, 44100, 44100 * 2, 0.6);
  dir.WriteFile("in.raw", pcm_signal::Bytes(samples));
  struct Case {
    DWORD rate;
    WORD channels;
  } cases[] = {{22050, 1}, {22050, 2}, {48000, 2}};
  for (const Case& c : cases) {
    const std::string out = dir.HostPath("sox.raw");
    // This needs sox on the path. -D turns off sox's dither and "rate -h" picks its high-quality
    // resampler, so the two outputs are compared without added noise.
    ASSERT_TRUE(pcm_signal::Run("sox -D -t raw -r 44100 -e signed -b 16 -c 2 " + dir.HostPath("in.raw") +
                                " -t raw -r " + std::to_string(c.rate) + " -e signed -b 16 -c " +
                                std::to_string(c.channels) + " " + out + " rate -h"));
    const auto sox = pcm_signal::Samples(ReadFileBytes(out));
    const auto ours = Convert(PcmFormat(2, 44100), PcmFormat(c.channels, c.rate), samples);
    // The two lengths may differ by at most one frame's worth of samples.
    EXPECT_NEAR(static_cast<double>(ours.size()), static_cast<double>(sox.size()), c.channels);
    for (int channel = 0; channel < c.channels; ++channel) {
      const double snr = pcm_signal::SnrDb(pcm_signal::Channel(ours, c.channels, channel),
                                           pcm_signal::Channel(sox, c.channels, channel));
      // Each channel must be more than 70 dB above its difference from sox. RecordProperty keeps
      // the measured value in the test report.
      EXPECT_GT(snr, 70.0) << c.rate << " Hz, " << c.channels << " channels";
      RecordProperty("snr_" + std::to_string(c.rate) + "_" + std::to_string(c.channels), std::to_string(snr));
    }
  }
}

TEST(AcmStream, OutputTheDestinationCannotHoldComesWithTheNextBlock) {
  // 1000 mono 16-bit frames make 2000 bytes; the first call gets half of them.
  const auto samples = pcm_signal::Tones({440.0}, 22050, 1000, 0.5);
  std::vector<std::uint8_t> source = pcm_signal::Bytes(samples);
  const WAVEFORMATEX format = PcmFormat(1, 22050);
  HACMSTREAM stream = nullptr;
  ASSERT_EQ(acmStreamOpen(&stream, nullptr, &format, &format, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
  std::vector<std::uint8_t> out(source.size());
  ACMSTREAMHEADER header{};
  header.cbStruct = sizeof(header);
  header.pbSrc = source.data();
  header.cbSrcLength = static_cast<DWORD>(source.size() / 2);
  header.pbDst = out.data();
  // Only 100 of the 1000 converted bytes fit here; the rest must be held for the next call.
  header.cbDstLength = 100;
  ASSERT_EQ(acmStreamPrepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbDstLengthUsed, 100u);
  header.pbSrc = source.data() + source.size() / 2;
  header.pbDst = out.data() + 100;
  header.cbDstLength = static_cast<DWORD>(out.size() - 100);
  // The second call sends the other 1000 bytes with room for 1900, and gets the 900 held bytes
  // plus the new ones. Since both formats match, the output equals the source.
  ASSERT_EQ(acmStreamConvert(stream, &header, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbDstLengthUsed, out.size() - 100);
  EXPECT_EQ(out, source);
  acmStreamClose(stream, 0);
}

TEST(AcmStream, HeadersAreChecked) {
  const WAVEFORMATEX format = PcmFormat(2, 44100);
  HACMSTREAM stream = nullptr;
  ASSERT_EQ(acmStreamOpen(&stream, nullptr, &format, &format, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
  std::uint8_t source[8] = {};
  std::uint8_t out[16] = {};
  ACMSTREAMHEADER header{};
  header.cbStruct = 84;  // the platform's size is not ours
  header.pbSrc = source;
  header.cbSrcLength = sizeof(source);
  header.pbDst = out;
  header.cbDstLength = sizeof(out);
  EXPECT_EQ(acmStreamPrepareHeader(stream, &header, 0), MMSYSERR_INVALPARAM);
  header.cbStruct = sizeof(header);
  // Converting before the header is prepared is refused.
  EXPECT_EQ(acmStreamConvert(stream, &header, 0), ACMERR_UNPREPARED);
  EXPECT_EQ(acmStreamPrepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamConvert(stream, &header, 0), MMSYSERR_NOERROR);
  // A finished conversion sets the done bit in the header's status.
  EXPECT_TRUE(header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
  EXPECT_EQ(acmStreamUnprepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
  // Unpreparing a second time is refused, like converting an unprepared header.
  EXPECT_EQ(acmStreamUnprepareHeader(stream, &header, 0), ACMERR_UNPREPARED);
  EXPECT_EQ(acmStreamReset(stream, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
}

// The process's address space now, in bytes.
rlim_t AddressSpaceInUse() {
  // The first field of /proc/self/statm is the program's total size in pages; multiplying by the
  // page size gives bytes. Any read failure gives 0.
  unsigned long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  const int read = std::fscanf(statm, "%lu", &pages);
  std::fclose(statm);
  return read == 1 ? static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// With little memory left (as under `ulimit -v`), the first resampling call
// fails with the memory error instead of ending the process inside the
// resampler.
TEST(AcmStream, MemoryThatRunsOutFailsTheConversionCleanly) {
  // The skip applies to address-sanitizer builds only.
  if (kAddressSanitizer) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
  const pid_t child = fork();
  // The limit is set in a child, so it and any crash stay out of the test process. Exit codes 100
  // to 104 mark the step that failed.
  if (child == 0) {
    const WAVEFORMATEX from = PcmFormat(2, 44100);
    const WAVEFORMATEX to = PcmFormat(1, 22050);
    HACMSTREAM stream = nullptr;
    if (acmStreamOpen(&stream, nullptr, &from, &to, nullptr, 0, 0, 0) != MMSYSERR_NOERROR) _exit(100);
    // One second of stereo 16-bit audio: 44100 × 4 = 176400 bytes for both source and destination,
    // allocated before the limit.
    std::vector<std::uint8_t> source(44100 * 4, 0x10);
    std::vector<std::uint8_t> out(44100 * 4);
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof(header);
    header.pbSrc = source.data();
    header.cbSrcLength = static_cast<DWORD>(source.size());
    header.pbDst = out.data();
    header.cbDstLength = static_cast<DWORD>(out.size());
    if (acmStreamPrepareHeader(stream, &header, 0) != MMSYSERR_NOERROR) _exit(101);
    const rlim_t inUse = AddressSpaceInUse();
    if (inUse == 0) _exit(102);
    // Room for the call's own output, not for what the resampler takes.
    const rlimit limit{inUse + (256 << 10), RLIM_INFINITY};
    // 256 << 10 leaves 262144 bytes above what is in use now.
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(103);
    try {
      // The conversion's result becomes the exit code, so the parent can compare it with
      // MMSYSERR_NOMEM; an exception that escapes gives 104 instead.
      _exit(static_cast<int>(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN)));
    } catch (...) {
      _exit(104);
    }
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A signal here means the process ended inside the conversion rather than returning an error.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(MMSYSERR_NOMEM));
}

TEST(AcmFormatSuggest, CompletesPcmFromAPcmSourceOnly) {
  const WAVEFORMATEX source = PcmFormat(2, 32000);
  WAVEFORMATEX suggested{};
  suggested.wFormatTag = WAVE_FORMAT_PCM;
  suggested.wBitsPerSample = 16;
  // Only the tag and bit depth are fixed by the flags; the channels and rate are taken from the
  // source, then the block size 2 × 16 / 8 = 4 and the rate 32000 × 4 = 128000 bytes per second
  // are derived.
  ASSERT_EQ(acmFormatSuggest(nullptr, &source, &suggested, sizeof(suggested),
                             ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_WBITSPERSAMPLE),
            MMSYSERR_NOERROR);
  EXPECT_EQ(suggested.nChannels, 2);
  EXPECT_EQ(suggested.nSamplesPerSec, 32000u);
  EXPECT_EQ(suggested.nBlockAlign, 4);
  EXPECT_EQ(suggested.nAvgBytesPerSec, 128000u);
  // A source that is not PCM is refused.
  const WAVEFORMATEX adpcm = PcmFormat(2, 32000, 4, 2);
  EXPECT_EQ(acmFormatSuggest(nullptr, &adpcm, &suggested, sizeof(suggested), ACM_FORMATSUGGESTF_WFORMATTAG),
            ACMERR_NOTPOSSIBLE);
}

}  // namespace
