// Damage as a VCD rip with unreadable sectors or a download with a hole
// brings it, in sources of ordinary sound shares (about 16 % of the packet
// bytes): one damaged stretch in the system layer never refuses the file,
// and the pictures come back at the first GOP after it that decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/converter/job/picture_sound_timing.h"
#include "tests/converter/job/source_damage.h"
#include "tests/support/conversion_job_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pcm_signal.h"

using reelpack::VideoPassStatus;

namespace job_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHoleBytes = 30000;
constexpr int kGopFrames = 15;

Bytes WithHole(Bytes bytes, std::size_t at) {
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + kHoleBytes));
  return bytes;
}

Bytes Joined(const Bytes& a, const Bytes& b) {
  Bytes joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}

// The packs of a VCD stream in the 2,352-byte sectors of a RIFF CDXA file,
// as a VCD's "AVSEQ01.DAT" holds them.
Bytes InCdxaSectors(const Bytes& stream) {
  constexpr std::size_t kData = 2324;
  Bytes sectors;
  for (std::size_t at = 0, sector = 150; at < stream.size(); at += kData, ++sector) {
    const auto bcd = [](std::size_t v) { return static_cast<std::uint8_t>((v / 10) << 4 | v % 10); };
    const Bytes head = {0,
                        0xFF,
                        0xFF,
                        0xFF,
                        0xFF,
                        0xFF,
                        0xFF,
                        0xFF,
                        0xFF,
                        0xFF,
                        0xFF,
                        0,
                        bcd(sector / 75 / 60),
                        bcd(sector / 75 % 60),
                        bcd(sector % 75),
                        2,
                        0,
                        0,
                        0x62,
                        0x0F,
                        0,
                        0,
                        0x62,
                        0x0F};
    sectors.insert(sectors.end(), head.begin(), head.end());
    Bytes data(stream.begin() + static_cast<std::ptrdiff_t>(at),
               stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + kData)));
    data.resize(kData, 0);
    sectors.insert(sectors.end(), data.begin(), data.end());
    sectors.insert(sectors.end(), {0x5A, 0xA5, 0x5A, 0xA5});
  }
  const auto le32 = [](std::size_t v) {
    return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                 static_cast<std::uint8_t>(v >> 24)};
  };
  const auto text = [](const char* s) { return Bytes(s, s + 4); };
  Bytes file = text("RIFF");
  for (const Bytes& part : {le32(36 + sectors.size()), text("CDXA"), text("fmt "), le32(16), Bytes(16, 0), text("data"),
                            le32(sectors.size()), sectors}) {
    file.insert(file.end(), part.begin(), part.end());
  }
  return file;
}

// A GOP header in a file's bytes: where it is and the frame its time code
// names.
struct GopAt {
  std::size_t at;
  int frame;
};
std::vector<GopAt> GopHeaders(const Bytes& bytes, int framesPerSecond) {
  std::vector<GopAt> gops;
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1 || bytes[i + 3] != 0xB8) continue;
    const std::uint32_t code =
        static_cast<std::uint32_t>(bytes[i + 4]) << 24 | bytes[i + 5] << 16 | bytes[i + 6] << 8 | bytes[i + 7];
    const int hours = code >> 26 & 31;
    const int minutes = code >> 20 & 63;
    const int seconds = code >> 13 & 63;
    const int pictures = code >> 7 & 63;
    gops.push_back({i, ((hours * 60 + minutes) * 60 + seconds) * framesPerSecond + pictures});
  }
  return gops;
}

class JobDamageRecovery : public JobTest {
 protected:
  // 10 s at 29.97 fps, 352 x 240 of moving noise at 1150 kbit/s in GOPs of
  // 15, with 224 kbit/s of Layer II sound.
  Bytes FfmpegClip(const std::string& name, int seconds = 10) {
    const std::string path =
        MakeStream(dir_.HostPath(name), "testsrc=size=352x240:rate=30000/1001,noise=alls=12:allf=t",
                   "sine=frequency=440:sample_rate=44100",
                   "-t " + std::to_string(seconds) +
                       " -threads 1 -c:v mpeg1video -b:v 1150k -maxrate 1150k -bufsize 320k -g 15 -bf 2 -c:a mp2 -ac 2 "
                       "-b:a 224k -f mpeg");
    return path.empty() ? Bytes{} : ReadFileBytes(path);
  }

  // The same picture and sound through mpeg2enc, twolame and mplex in the
  // given mplex format (0 generic, 1 VCD).
  Bytes MplexClip(const std::string& name, int format) {
    const std::string command =
        "cd '" + dir_.HostPath("") +
        "' && ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=352x240:rate=30000/1001,noise=alls=12:allf=t "
        "-frames:v 300 -pix_fmt yuv420p -f yuv4mpegpipe - | mpeg2enc -v 0 -f " +
        std::to_string(format) + " -b 1150 -o " + name +
        ".m1v && ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440 -t 10 -ac 2 -f s16le " + name +
        ".raw && twolame --quiet -r -s 44100 -N 2 -b 224 " + name + ".raw " + name + ".mp2 && mplex -v 0 -f " +
        std::to_string(format) + " -o " + name + " " + name + ".m1v " + name + ".mp2";
    return pcm_signal::Run(command) ? ReadFileBytes(dir_.HostPath(name)) : Bytes{};
  }

  struct Result {
    VideoPassStatus status;
    std::string text;
    std::int32_t framesWritten, failedFetches;
    std::int64_t damagedAt;
  };
  // frameRateMode 1 converts at the full rate, so each failed fetch is one
  // source frame repeating the picture before.
  Result Convert(const std::string& name, const Bytes& bytes, int frameRateMode) {
    auto job = Job(dir_.WriteFile(name, bytes), true);
    job->m_frameRateMode = frameRateMode;
    job->Run();
    return {job->m_video.status, job->m_video.text, job->m_framesWritten, job->m_failedFetches, job->m_damagedAt};
  }
};

// Damaged joined files, a damaged mplex file and a CDXA file with a hole,
// all of which an independent decoder plays: each converts, keeps the whole
// file's frames but about a GOP, says where the damage is, and repeats no
// more than about three GOPs of pictures.
TEST_F(JobDamageRecovery, OneDamagedStretchInTheSystemLayerNeverRefusesTheFile) {
  const Bytes ffmpeg = FfmpegClip("ffmpeg.mpg");
  const Bytes generic = MplexClip("generic.mpg", 0);
  const Bytes vcd = MplexClip("vcd.mpg", 1);
  ASSERT_GT(ffmpeg.size(), 8 * kZeroedBytes);
  ASSERT_GT(generic.size(), 8 * kZeroedBytes);
  ASSERT_GT(vcd.size(), 8 * kZeroedBytes);
  const Bytes joined = Joined(ffmpeg, ffmpeg);
  const Bytes cdxa = InCdxaSectors(vcd);
  // Movie frames at the standard rate, two source frames to one.
  const struct {
    const char* what;
    Bytes damaged;
    int wholeFrames;
  } cases[] = {
      {"two ffmpeg files joined, 64 KiB zeroed in the middle", Zeroed(joined, joined.size() / 2 + 1000), 300},
      {"two ffmpeg files joined, 30,000 bytes cut out at a third", WithHole(joined, joined.size() / 3), 300},
      {"mplex generic, 64 KiB zeroed in the middle", Zeroed(generic, generic.size() / 2 + 1000), 150},
      {"CDXA, 30,000 bytes cut out in the middle", WithHole(cdxa, cdxa.size() / 2), 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result damaged = Convert("damaged.dat", c.damaged, 0);
    ASSERT_EQ(damaged.status, VideoPassStatus::Written) << damaged.text;
    EXPECT_GE(damaged.damagedAt, 0);
    EXPECT_GE(damaged.framesWritten, c.wholeFrames - kGopFrames);
    EXPECT_LE(damaged.failedFetches, 3 * kGopFrames / 2);
  }
}

// A 30,000-byte hole in a 20 s ffmpeg file, at three places: frames
// repeat from the hole's GOP only up to the first GOP whose header lies
// after the hole, whose I picture shows again (its two leading B pictures,
// predicted from the damaged GOP, may repeat too).
TEST_F(JobDamageRecovery, PicturesComeBackAtTheFirstGopAfterAHole) {
  const Bytes whole = FfmpegClip("clip.mpg", 20);
  ASSERT_GT(whole.size(), 16 * kHoleBytes);
  const std::vector<GopAt> gops = GopHeaders(whole, 30);
  ASSERT_GT(gops.size(), 30u);
  const int firstFrame = gops.front().frame;
  for (const int tenth : {3, 4, 6}) {
    const std::size_t hole = whole.size() * tenth / 10 + 777 * tenth;
    SCOPED_TRACE(hole);
    const auto before = std::find_if(gops.rbegin(), gops.rend(), [&](const GopAt& g) { return g.at < hole; });
    const auto after =
        std::find_if(gops.begin(), gops.end(), [&](const GopAt& g) { return g.at >= hole + kHoleBytes; });
    ASSERT_NE(after, gops.end());
    // From the first frame of the GOP the hole begins in to the I picture
    // of the first GOP after it.
    const int bound = after->frame + 2 - before->frame;
    const Result damaged = Convert("holed.mpg", WithHole(whole, hole), 1);
    ASSERT_EQ(damaged.status, VideoPassStatus::Written) << damaged.text;
    EXPECT_GE(damaged.damagedAt, 0);
    EXPECT_LE(damaged.failedFetches, bound)
        << "GOPs at frames " << before->frame - firstFrame << " and " << after->frame - firstFrame;
  }
}

// Two ffmpeg files joined with `cat`, each 8 s at 1150 kbit/s with a flash
// every 60 frames (two frames white) and a click as the flash begins.
// Damage in the first file, near and across the join: every flash still
// shown is heard with its click, to the movie's end.
TEST_F(JobDamageRecovery, InAJoinedFileEverySoundStaysWithItsPictures) {
  // Frames 31 and 32 of every 60 white; the click at frame 31's time.
  const auto part = [&](const std::string& name) {
    const std::string path = MakeStream(
        dir_.HostPath(name),
        "color=black:size=352x240:rate=30000/1001,noise=alls=12:allf=t,drawbox=c=white:t=fill:enable=between(mod(n\\,"
        "60)\\,31\\,32)",
        "aevalsrc=if(lt(mod(t-1.0343\\,2.002)\\,0.002)*gte(t\\,1.0343)\\,0.9\\,0):s=44100:c=stereo",
        "-t 8 -threads 1 -c:v mpeg1video -b:v 1150k -maxrate 1150k -bufsize 320k -g 15 -bf 2 -c:a mp2 -ac 2 "
        "-b:a 224k -f mpeg");
    return path.empty() ? Bytes{} : ReadFileBytes(path);
  };
  const Bytes first = part("first.mpg");
  const Bytes second = part("second.mpg");
  ASSERT_GT(first.size(), 200000u);
  ASSERT_GT(second.size(), 200000u);
  const Bytes joined = Joined(first, second);
  const std::size_t join = first.size();
  // Each flash against the nearest click heard, as the movie and the track
  // give them; clicks a flash has not within 0.6 s are another's.
  struct Run {
    double movieFrameMs = 0;
    std::uint32_t frames = 0;
    std::vector<reelpack::SoundLoss> losses;
  };
  const auto pairs = [&](const Bytes& input, Run* run) {
    auto job = Job(dir_.WriteFile("joined.mpg", input), true);
    job->Run();
    EXPECT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    EXPECT_EQ(job->m_audioExport.status, reelpack::AudioExportStatus::Written) << job->m_audioExport.text;
    const std::vector<std::uint8_t> movie = OutBytes("joined.rzm2");
    run->movieFrameMs = 1000.0 * Word(movie, 0x10) / Word(movie, 0x0C);
    run->frames = Word(movie, 0x08);
    run->losses = job->m_audioExport.soundLosses;
    std::uint32_t sampleRate = 0;
    const std::vector<double> clicks = ClicksHeardMs(Out("joined.mp3"), &sampleRate);
    std::vector<std::pair<double, double>> met;
    for (const double flash : FlashesShownMs(movie)) {
      const auto nearest = std::min_element(
          clicks.begin(), clicks.end(), [&](double a, double b) { return std::abs(a - flash) < std::abs(b - flash); });
      if (nearest != clicks.end() && std::abs(*nearest - flash) <= 600) met.emplace_back(flash, *nearest);
    }
    return met;
  };
  Run clean;
  const std::vector<std::pair<double, double>> cleanPairs = pairs(joined, &clean);
  ASSERT_EQ(cleanPairs.size(), 8u);
  EXPECT_TRUE(clean.losses.empty());
  // Where a flash is shown against its click in the whole file.
  const double cleanOffsetMs = cleanPairs.front().second - cleanPairs.front().first;
  const double joinMs = 8000;
  // Damage across the join leaves the second stream's time codes to count
  // the frames it took; that near the join's end leaves no time code after
  // the first stream's last GOP read to count its lost tail.
  const struct {
    const char* what;
    Bytes damaged;
    double damageMs;         // about where in the movie the damage lies
    std::uint32_t mostLost;  // movie frames the time codes cannot count back
    double leastLossSaidMs;  // the sound said lost near the join at least
  } cases[] = {
      {"30,000 bytes cut out at 3.6 s", WithHole(joined, join * 36 / 80), 3600, 1, 0},
      {"64 KiB zeroed ending 5,000 bytes before the join", Zeroed(joined, join - 5000 - kZeroedBytes), 7600, 5, 200},
      {"64 KiB zeroed across the join", Zeroed(joined, join - kZeroedBytes / 2), 7800, 1, 300},
      {"30,000 bytes cut out across the join", WithHole(joined, join - kHoleBytes / 2), 7900, 1, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run run;
    int metInSecond = 0;
    for (const auto& [flash, click] : pairs(c.damaged, &run)) {
      // Pictures may repeat up to the first GOP after the damage.
      if (flash >= c.damageMs && flash < c.damageMs + 1200) continue;
      EXPECT_LE(std::abs(click - flash - cleanOffsetMs), run.movieFrameMs)
          << "flash at " << flash << " ms, click at " << click << " ms";
      if (flash > 9000) ++metInSecond;
    }
    EXPECT_GE(metInSecond, 3);
    EXPECT_LE(run.frames, clean.frames);
    EXPECT_LE(clean.frames - run.frames, c.mostLost);
    // What was lost near the join is said at its size.
    double saidMs = 0;
    for (const reelpack::SoundLoss& loss : run.losses) {
      if (std::abs(loss.atSeconds * 1000 - joinMs) < 1500) saidMs += loss.seconds * 1000;
    }
    EXPECT_GE(saidMs, c.leastLossSaidMs);
    EXPECT_LE(saidMs, 1000);
  }
}

// A loss is said where there is one and only there: a pack header whose
// start code alone was damaged lost nothing, while a hole of whole packs
// (8 KiB of an ffmpeg file's 2,048-byte packs) leaves the system layer whole
// and is found by the pictures it damaged.
TEST_F(JobDamageRecovery, ALossIsSaidWhereThereIsOneAndOnlyThere) {
  const Bytes whole = FfmpegClip("clip.mpg", 4);
  ASSERT_GT(whole.size(), 200000u);
  auto clean = Job(dir_.WriteFile("clean.mpg", whole), true);
  clean->Run();
  ASSERT_EQ(clean->m_video.status, VideoPassStatus::Written) << clean->m_video.text;
  EXPECT_EQ(clean->m_damagedAt, -1);
  const Bytes cleanMovie = OutBytes("clean.rzm2");

  std::vector<std::size_t> packs;
  for (std::size_t i = 0; i + 4 < whole.size(); ++i) {
    if (whole[i] == 0 && whole[i + 1] == 0 && whole[i + 2] == 1 && whole[i + 3] == 0xBA) packs.push_back(i);
  }
  ASSERT_GT(packs.size(), 20u);
  Bytes flipped = whole;
  flipped[packs[packs.size() / 2] + 1] = 0x40;
  auto job = Job(dir_.WriteFile("clean.mpg", flipped), true);
  job->Run();
  ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
  EXPECT_EQ(job->m_damagedAt, -1);
  EXPECT_TRUE(job->m_audioExport.soundLosses.empty());
  EXPECT_EQ(OutBytes("clean.rzm2"), cleanMovie);

  Bytes holed = whole;
  const auto at = static_cast<std::ptrdiff_t>(whole.size() / 2 + 777);
  holed.erase(holed.begin() + at, holed.begin() + at + 8192);
  job = Job(dir_.WriteFile("holed.mpg", holed), true);
  job->Run();
  ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
  EXPECT_GE(job->m_damagedAt, 0);
}

// Damage in the first GOP, which an independent decoder passes over as any
// other: the file converts, the first picture that decodes stands in for
// the frames before it, and only the lost sequence header of a stream that
// holds no other refuses it.
TEST_F(JobDamageRecovery, DamageInTheFirstGopNeverRefusesTheFile) {
  const Bytes ffmpeg = FfmpegClip("ffmpeg.mpg");
  const Bytes generic = MplexClip("generic.mpg", 0);
  ASSERT_GT(ffmpeg.size(), 100000u);
  ASSERT_GT(generic.size(), 100000u);
  std::vector<std::pair<std::string, Bytes>> cases;
  // 2 KiB zeroed at 6 places of the ffmpeg file's first GOP.
  for (std::size_t at = 4000; at < 100000; at += 16000) {
    Bytes damaged = ffmpeg;
    std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(at),
              damaged.begin() + static_cast<std::ptrdiff_t>(at + 2048), 0);
    cases.emplace_back("ffmpeg, 2 KiB zeroed at " + std::to_string(at), std::move(damaged));
  }
  // One bit flipped in a video packet's start code (00 00 01 E0 read as
  // 00 40 01 E0) in the mplex file, after the packet with its only sequence
  // header.
  std::vector<std::size_t> videoPackets;
  for (std::size_t i = 0; i + 4 < generic.size() && videoPackets.size() < 40; ++i) {
    if (generic[i] == 0 && generic[i + 1] == 0 && generic[i + 2] == 1 && generic[i + 3] == 0xE0)
      videoPackets.push_back(i);
  }
  ASSERT_EQ(videoPackets.size(), 40u);
  for (std::size_t k = 6; k < videoPackets.size(); k += 6) {
    Bytes damaged = generic;
    damaged[videoPackets[k] + 1] = 0x40;
    cases.emplace_back("mplex, video packet " + std::to_string(k) + "'s start code", std::move(damaged));
  }
  constexpr std::uint32_t kMovieFrames = 16;
  int firstGopsLost = 0;
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    auto job = Job(dir_.WriteFile("damaged.mpg", bytes), true);
    job->m_frameCap = kMovieFrames;
    job->Run();
    ASSERT_EQ(job->m_video.status, VideoPassStatus::Written) << job->m_video.text;
    EXPECT_EQ(job->m_framesWritten, static_cast<std::int32_t>(kMovieFrames));
    // A GOP's frames at most, two source frames to a movie frame.
    EXPECT_LE(job->m_failedFetches, kGopFrames / 2 + 1);
    const std::int32_t leading = job->m_framesBeforeFirstPicture;
    if (leading == 0) continue;
    ++firstGopsLost;
    const std::vector<std::uint8_t> movie = OutBytes("damaged.rzm2");
    for (std::int32_t frame = 0; frame < leading; ++frame) {
      EXPECT_EQ(MovieRecord(movie, static_cast<std::uint32_t>(frame)),
                MovieRecord(movie, static_cast<std::uint32_t>(leading)))
          << frame;
    }
  }
  EXPECT_GT(firstGopsLost, 0);

  // The packet that held the mplex file's only sequence header.
  Bytes headless = generic;
  headless[videoPackets[0] + 1] = 0x40;
  auto job = Job(dir_.WriteFile("headless.mpg", headless), true);
  job->Run();
  EXPECT_EQ(job->m_video.status, VideoPassStatus::Refused);
  EXPECT_EQ(job->m_video.text,
            "no sequence header before byte " + std::to_string(std::min<std::size_t>(headless.size(), 0x200000)));
}

}  // namespace
}  // namespace job_test
