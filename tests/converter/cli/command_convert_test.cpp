// The command end to end in-process: its files equal a job's with the same
// settings, the engine's decoder reads them, folders of any name work, and
// every bad case gives its message and status and leaves earlier outputs
// alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "common/jbp1_format.h"
#include "common/rzm2_format.h"
#include "converter/cli/command_run.h"
#include "converter/job/conversion_settings.h"
#include "host/base/call_log.h"
#include "tests/support/conversion_job_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pcm_signal.h"

using reelpack::ConversionSettings;
using reelpack::RunReelpackCommand;

namespace job_test {
namespace {

// Status stays -1 until the command has run.
struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Rewinds because the command's writes left the position at the end; the file is closed here, so
// each can be read back only once.
std::string ReadBack(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  std::fclose(file);
  return text;
}

CommandResult RunCommand(const std::vector<std::string>& args) {
  // Temporary files stand in for standard output and error so both can be read back after the
  // call.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  CommandResult result;
  result.status = RunReelpackCommand(args, out, err, false);
  result.out = ReadBack(out);
  result.err = ReadBack(err);
  return result;
}

class CommandConvert : public JobTest {
 protected:
  // Sorted, so comparisons do not depend on the order the folder lists its entries in.
  std::vector<std::string> NamesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.HostPath(folder))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Each option on its own, against a default job changed only in the field that option sets.
TEST_F(CommandConvert, EachOptionGivesTheFilesOfAJobWithThatSetting) {
  const std::string input = SoundStream("clip.mpg", 1.0);
  ASSERT_FALSE(input.empty());
  struct Case {
    std::vector<std::string> options;
    std::function<void(ConversionSettings&)> setting;
    const char* track;
  };
  // Each case pairs the command-line option with the ConversionSettings field and value the job
  // needs to write the same files, and names the sound track the run makes.
  const std::vector<Case> cases = {
      {{}, [](ConversionSettings&) {}, "clip.mp3"},
      {{"--frame-rate", "full"}, [](ConversionSettings& s) { s.frameRateMode = 1; }, "clip.mp3"},
      {{"--frame-rate", "minimum"}, [](ConversionSettings& s) { s.frameRateMode = 2; }, "clip.mp3"},
      {{"--size", "640x480"}, [](ConversionSettings& s) { s.sizeIndex = 1; }, "clip.mp3"},
      {{"--quality", "40"}, [](ConversionSettings& s) { s.quality = 12; }, "clip.mp3"},
      {{"--max-rate", "2.0"}, [](ConversionSettings& s) { s.maxRateSetting = 20; }, "clip.mp3"},
      {{"--audio-bitrate", "128"}, [](ConversionSettings& s) { s.audioBitRateIndex = 7; }, "clip.mp3"},
      {{"--sample-rate", "44100"}, [](ConversionSettings& s) { s.sampleRateIndex = 1; }, "clip.mp3"},
      {{"--mono"}, [](ConversionSettings& s) { s.stereo = 0; }, "clip.mp3"},
      {{"--encoder", "ogg"}, [](ConversionSettings& s) { s.encoder = 1; }, "clip.ogg"},
  };
  for (const Case& c : cases) {
    // Labels a case by its option and value, e.g. "--quality 40", or "defaults".
    SCOPED_TRACE(c.options.empty() ? "defaults" : c.options.front() + " " + c.options.back());
    // Both folders are emptied and remade, so files from an earlier case cannot match.
    std::filesystem::remove_all(dir_.HostPath("cli"));
    std::filesystem::remove_all(dir_.HostPath("job"));
    std::filesystem::create_directories(dir_.HostPath("cli"));
    std::filesystem::create_directories(dir_.HostPath("job"));
    std::vector<std::string> args = c.options;
    // Quiet, one thread, the output folder, then the input, after the case's own options.
    for (const std::string& more :
         {std::string("-q"), std::string("-j"), std::string("1"), std::string("-o"), dir_.HostPath("cli"), input}) {
      args.push_back(more);
    }
    const CommandResult command = RunCommand(args);
    ASSERT_EQ(command.status, 0) << command.err;
    // With -q nothing goes to standard output.
    EXPECT_EQ(command.out, "");  // quiet

    ConversionSettings settings;
    // One thread, as -j 1 gives the command.
    settings.threads = 1;
    c.setting(settings);
    reelpack::CMpegFileConv job(settings.audioBitRateIndex, settings.sampleRateIndex, settings.stereo);
    // The job gets the same input and settings, writing to its own folder.
    ASSERT_TRUE(reelpack::ApplyConversionSettings(settings, input, dir_.HostPath("job"), job));
    job.Run();
    // Prints the job's message if it did not write its movie.
    ASSERT_EQ(job.m_video.status, reelpack::VideoPassStatus::Written) << job.m_video.text;

    // Exactly the sound track and the movie, in sorted order.
    EXPECT_EQ(NamesIn("cli"), (std::vector<std::string>{c.track, "clip.rzm2"}));
    EXPECT_EQ(NamesIn("cli"), NamesIn("job"));
    // Compared with == so a failure prints no byte dumps.
    EXPECT_TRUE(ReadFileBytes(dir_.HostPath("cli/clip.rzm2")) == ReadFileBytes(dir_.HostPath("job/clip.rzm2")));
    // An Ogg stream carries a random serial number: the MP3 tracks are compared.
    if (std::string(c.track) == "clip.mp3") {
      EXPECT_TRUE(ReadFileBytes(dir_.HostPath("cli/clip.mp3")) == ReadFileBytes(dir_.HostPath("job/clip.mp3")));
    }
  }
}

TEST_F(CommandConvert, TheSummarySaysWhatTheBitRateLimitDidToTheQuality) {
  const std::string input = FixturePath("vga");
  ASSERT_FALSE(input.empty());
  // A detailed 640 x 480 picture at 29.97 fps cannot keep quality 100 under
  // 2 Mbit/s: the limit lowers it, by more on some frames than on others.
  for (const char* quiet : {"", "-q"}) {
    SCOPED_TRACE(quiet);
    std::vector<std::string> args = {"--size",       "640x480", "--quality", "100",   "--max-rate", "2.0",
                                     "--frame-rate", "full",    "-o",        Out(""), input};
    // -q goes first, ahead of the options.
    if (*quiet) args.insert(args.begin(), quiet);
    const CommandResult command = RunCommand(args);
    ASSERT_EQ(command.status, 0) << command.err;
    // What the records themselves carry.
    const std::vector<std::uint8_t> movie = OutBytes("vga.rzm2");
    // The header's frameCount gives the number of records.
    const std::uint32_t frames = ReadRzm2Header(movie.data()).frameCount;
    std::vector<int> qualities;
    for (std::uint32_t i = 0; i < frames; ++i) {
      JbpPictureHeader header;
      const std::vector<std::uint8_t> record = MovieRecord(movie, i);
      // Each record's picture header carries the quality it was coded at.
      ASSERT_TRUE(ReadJbpPictureHeader(record.data(), record.size(), header));
      qualities.push_back(static_cast<int>(header.quality));
    }
    const int lowest = *std::min_element(qualities.begin(), qualities.end());
    const int highest = *std::max_element(qualities.begin(), qualities.end());
    // Without a spread of qualities the warning's range and frame list go untested.
    ASSERT_LT(lowest, highest);  // the case this test is for
    std::vector<std::uint32_t> atLowest;
    for (std::uint32_t i = 0; i < frames; ++i) {
      // The message numbers movie frames from 1.
      if (qualities[i] == lowest) atLowest.push_back(i + 1);
    }
    // Counts every frame coded below the 100 asked for, not only those at the lowest.
    const auto lowered = std::count_if(qualities.begin(), qualities.end(), [](int q) { return q < 100; });
    // Up to three frame numbers, then a count of the rest: lowest at 4, 9, 12, 20 and 31 gives "4,
    // 9, 12 and 2 more".
    std::string named = std::to_string(atLowest[0]);
    for (std::size_t i = 1; i < std::min<std::size_t>(atLowest.size(), 3); ++i)
      named += ", " + std::to_string(atLowest[i]);
    if (atLowest.size() > 3) named += " and " + std::to_string(atLowest.size() - 3) + " more";
    const std::string expected =
        "reelpack: " + input + ": warning: the bit-rate limit lowered the picture quality on " +
        std::to_string(lowered) + " of " + std::to_string(frames) + " frames: it ranged from " +
        std::to_string(lowest) + " to " + std::to_string(highest) + ", lowest at movie frame" +
        (atLowest.size() > 1 ? "s " : " ") + named + "\n";
    // Searched for rather than matched whole, since other lines may come before it.
    EXPECT_NE(command.err.find(expected), std::string::npos) << command.err << "expected: " << expected;
  }
  // Nothing lowered: the quality asked for, said once; nothing with -q.
  const std::string small = FixturePath("ntsc320");
  ASSERT_FALSE(small.empty());
  // Without -q the quality of a run that kept it is reported on one line.
  const CommandResult plain = RunCommand({"--quality", "90", "-o", Out(""), small});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.err.find("reelpack: " + small + ": picture quality 90 on every frame\n"), std::string::npos)
      << plain.err;
  // With -q the same run writes nothing to standard error.
  EXPECT_EQ(RunCommand({"-q", "--quality", "90", "-o", Out(""), small}).err, "");
}

TEST_F(CommandConvert, TheEngineDecodesEveryFrameOfTheCommandsMovie) {
  const std::string input = FixturePath("ntsc320");
  ASSERT_FALSE(input.empty());
  // No -q, so standard output lists the files written.
  const CommandResult command = RunCommand({"-o", Out(""), input});
  ASSERT_EQ(command.status, 0) << command.err;
  const std::vector<std::uint8_t> movie = OutBytes("ntsc320.rzm2");
  // One line per file, the movie first, then the track: its path, two spaces, its size and
  // "bytes".
  EXPECT_EQ(command.out, Out("") + "ntsc320.rzm2  " + std::to_string(movie.size()) + " bytes\n" + Out("") +
                             "ntsc320.mp3  " + std::to_string(std::filesystem::file_size(Out("ntsc320.mp3"))) +
                             " bytes\n");
  const Rzm2Header header = ReadRzm2Header(movie.data());
  EXPECT_EQ(header.frameCount, 30u);  // 2 s at 29.97 fps, every second frame kept
  // The index block has to agree with the file's size before records are read through it.
  ASSERT_TRUE(ValidateRzm2Index(movie.data(), Rzm2IndexBlockBytes(header.frameCount), movie.size()));
  for (std::uint32_t i = 0; i < header.frameCount; ++i) {
    // Each record decodes to a picture of the header's stored width.
    EXPECT_EQ(DecodeRecord(MovieRecord(movie, i)).width, header.storedWidth) << i;
  }
}

TEST_F(CommandConvert, FoldersOfAnyNameWork) {
  const std::string stream = SoundStream("clip.mpg", 0.5);
  ASSERT_FALSE(stream.empty());
  // A backslash is a letter of a Linux name, in a folder's or the file's.
  const struct {
    const char* folder;
    const char* name;
  } cases[] = {
      {"jos\xC3\xA9", "clip"},
      {"clips \xF0\x9F\x8E\xAC", "clip"},
      {"\xE5\x8B\x95\xE7\x94\xBB", "clip"},
      {"x\\y", "clip"},
      {"x\\y", "take\\1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.name);
    const std::string in = std::string(c.folder) + "/in";
    const std::string out = std::string(c.folder) + "/out";
    const std::string name = c.name;
    // Each case starts from an empty tree under its folder.
    std::filesystem::remove_all(dir_.HostPath(c.folder));
    std::filesystem::create_directories(dir_.HostPath(in));
    std::filesystem::create_directories(dir_.HostPath(out));
    std::filesystem::copy_file(stream, dir_.HostPath(in + "/" + name + ".mpg"));
    const CommandResult command = RunCommand({"-o", dir_.HostPath(out), dir_.HostPath(in + "/" + name + ".mpg")});
    EXPECT_EQ(command.status, 0) << command.err;
    // The outputs take the input's name, backslash and all.
    EXPECT_EQ(NamesIn(out), (std::vector<std::string>{name + ".mp3", name + ".rzm2"}));
    // The listing on standard output gives the movie's full path.
    EXPECT_NE(command.out.find(dir_.HostPath(out + "/" + name + ".rzm2") + "  "), std::string::npos) << command.out;
  }
  // No case may have split "x\\y" at the backslash into a folder x.
  EXPECT_FALSE(std::filesystem::exists(dir_.HostPath("x")));
}

// Sources that used to convert or fail without a word: each result now
// says what was found, with the README's exit status.
TEST_F(CommandConvert, CutAndOddSourcesSayWhatWasFound) {
  // 2 s of sound and pictures to cut and damage in various ways below.
  const std::string whole = SoundStream("whole.mpg", 2.0);
  ASSERT_FALSE(whole.empty());
  std::vector<std::uint8_t> bytes = ReadFileBytes(whole);
  // Cut inside a video packet past 60 % of the stream: where the packets fall
  // depends on the encoder's thread count, and a cut between two packets
  // cannot be told from a stream's end.
  std::size_t cutAt = bytes.size() * 6 / 10;
  while (!(bytes[cutAt] == 0 && bytes[cutAt + 1] == 0 && bytes[cutAt + 2] == 1 && bytes[cutAt + 3] == 0xE0)) ++cutAt;
  // Keeps 100 bytes from the video packet's start code on, so the cut falls inside that packet.
  dir_.WriteFile("cut.mpg", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cutAt) + 100));
  // After the last picture the multiplexer still carries some tenths of a
  // second of sound: cut on the next pack header, the pictures are whole and
  // only the sound ends early.
  const auto codeAt = [&bytes](std::size_t at, std::uint8_t code) {
    // True when a start code prefix followed by code sits at at.
    return bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1 && bytes[at + 3] == code;
  };
  // Searches back from the last place a 4-byte code fits.
  std::size_t lastVideo = bytes.size() - 4;
  while (!codeAt(lastVideo, 0xE0)) --lastVideo;
  std::size_t nextPack = lastVideo;
  while (nextPack + 4 < bytes.size() && !codeAt(nextPack, 0xBA)) ++nextPack;
  // A pack header must follow the last video packet for this cut to exist.
  ASSERT_LT(nextPack + 4, bytes.size());
  // Ends just before that pack header, so the file holds every picture.
  dir_.WriteFile("packcut.mpg", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(nextPack)));
  // Inside that pack's header the data is plainly cut.
  dir_.WriteFile("headcut.mpg",
                 std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(nextPack) + 6));
  // On a pack header past the middle whose pack begins a video packet that
  // goes on with a picture: nothing shows a cut but the picture's end,
  // which never comes.
  std::size_t midPack = bytes.size() / 2;
  // True when the first video packet after the pack has no start code prefix beginning 4 to 25
  // bytes past its code, so its payload carries on a picture begun earlier.
  const auto continuesPicture = [&](std::size_t pack) {
    std::size_t video = pack + 4;
    while (video + 26 < bytes.size() && !codeAt(video, 0xE0)) ++video;
    for (std::size_t at = video + 4; at < video + 26; ++at) {
      if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1) return false;
    }
    // A packet too near the end to check does not count.
    return video + 26 < bytes.size();
  };
  while (!codeAt(midPack, 0xBA) || !continuesPicture(midPack)) ++midPack;
  // Cut exactly at the pack header found.
  dir_.WriteFile("midpackcut.mpg",
                 std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(midPack)));
  // Zeros laid over whole packs, as unreadable sectors read back: longer
  // than any multiplexer's filler, so damage, said where it begins.
  std::size_t zeroedFrom = bytes.size() / 3;
  while (!codeAt(zeroedFrom, 0xBA)) ++zeroedFrom;
  // At least 16384 bytes, stretched to the next pack header so only whole packs are zeroed.
  std::size_t zeroedTo = zeroedFrom + 16384;
  while (!codeAt(zeroedTo, 0xBA)) ++zeroedTo;
  std::vector<std::uint8_t> zeroed = bytes;
  std::fill(zeroed.begin() + static_cast<long>(zeroedFrom), zeroed.begin() + static_cast<long>(zeroedTo), 0);
  dir_.WriteFile("zeroedpacks.mpg", zeroed);
  // The warning has to name the first zeroed byte.
  const std::string zeroedSaid = "warning: the stream is damaged (found at byte " + std::to_string(zeroedFrom) + ")";
  // One bit of a sound frame's sync word, halfway through the sound.
  std::size_t soundFrame = bytes.size() / 2;
  while (!codeAt(soundFrame, 0xC0)) ++soundFrame;
  while (!(bytes[soundFrame] == 0xFF && (bytes[soundFrame + 1] & 0xF0) == 0xF0)) ++soundFrame;
  std::vector<std::uint8_t> flipped = bytes;
  // 0x20 lies in the four high bits checked above, so the sync word no longer matches.
  flipped[soundFrame + 1] ^= 0x20;
  dir_.WriteFile("soundflip.mpg", flipped);
  // Finds the first sequence header.
  std::size_t sequence = 0;
  while (!(bytes[sequence] == 0 && bytes[sequence + 1] == 0 && bytes[sequence + 2] == 1 && bytes[sequence + 3] == 0xB3))
    ++sequence;
  // The eighth byte's low four bits become 10, which the case expects reported as frame-rate code
  // 10; bytes changes in place, so this edit comes after every other file made from it.
  bytes[sequence + 7] = static_cast<std::uint8_t>((bytes[sequence + 7] & 0xF0) | 10);
  dir_.WriteFile("rate10.mpg", bytes);
  // 24 kHz sound is MPEG-2 Layer II, which the case expects turned down.
  ASSERT_FALSE(MakeStream(dir_.HostPath("half.mpg"), "testsrc2=size=320x240:rate=25", "sine=frequency=440",
                          "-t 1 -c:v mpeg1video -c:a mp2 -ar 24000 -f mpeg")
                   .empty());
  // Mono at 384 kbit/s, past the standard's 192, has to convert.
  ASSERT_FALSE(MakeStream(dir_.HostPath("mono.mpg"), "testsrc2=size=320x240:rate=25", "sine=frequency=440",
                          "-t 1 -c:v mpeg1video -c:a mp2 -ac 1 -b:a 384k -f mpeg")
                   .empty());
  // Stereo at a bit rate the standard allows only for mono.
  ASSERT_FALSE(MakeStream(dir_.HostPath("stereo48.mpg"), "testsrc2=size=320x240:rate=25", "sine=frequency=440",
                          "-t 1 -c:v mpeg1video -c:a mp2 -ac 2 -b:a 48k -f mpeg")
                   .empty());
  // A whole file (ffmpeg writes no end code) whose sound ends a second
  // before its pictures: no sign of a cut.
  ASSERT_FALSE(MakeStream(dir_.HostPath("shortsound.mpg"), "testsrc2=size=320x240:rate=25",
                          "sine=frequency=440:duration=1", "-t 2 -c:v mpeg1video -c:a mp2 -f mpeg")
                   .empty());
  // The sound carried as stream 0xC1 only.
  std::vector<std::uint8_t> onC1 = ReadFileBytes(whole);
  // Every 00 00 01 C0 in the file becomes C1, so no sound packet is left on 0xC0.
  for (std::size_t at = 0; at + 4 < onC1.size(); ++at) {
    if (onC1[at] == 0 && onC1[at + 1] == 0 && onC1[at + 2] == 1 && onC1[at + 3] == 0xC0) onC1[at + 3] = 0xC1;
  }
  dir_.WriteFile("c1.mpg", onC1);
  // One picture: the standard rate keeps every second one.
  ASSERT_FALSE(MakeStream(dir_.HostPath("onepicture.mpg"), "testsrc2=size=320x240:rate=30000/1001", "",
                          "-frames:v 1 -c:v mpeg1video -f mpeg")
                   .empty());
  // A VCD file as mplex writes it: zeros fill each sector after its padding packet.
  ASSERT_TRUE(pcm_signal::Run(
      "cd '" + dir_.HostPath("") +
      "' && ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=352x240:rate=30000/1001 -frames:v 30 "
      "-pix_fmt yuv420p -f yuv4mpegpipe - | mpeg2enc -v 0 -f 1 -o vcd.m1v && ffmpeg -nostdin -v error -y -f lavfi "
      "-i sine=frequency=440 -t 1 -ac 2 -f s16le vcd.raw && twolame --quiet -r -s 44100 -N 2 -b 224 vcd.raw vcd.mp2 "
      "&& mplex -v 0 -f 1 -o vcd.mpg vcd.m1v vcd.mp2"));
  // Each stream's expected exit status and the text its standard error must hold.
  struct Case {
    const char* name;
    int status;
    const char* message;  // the end of standard error; empty: nothing
  } cases[] = {
      {"whole", 0, ""},
      {"mono", 0, ""},
      {"cut", 0, "warning: the stream ends inside frame "},
      {"packcut", 0, "warning: the stream is cut short (its sound ends inside a frame): the movie holds "},
      {"midpackcut", 0, "warning: the stream ends inside frame "},
      {"zeroedpacks", 0, zeroedSaid.c_str()},
      {"shortsound", 0, ""},
      {"vcd", 0, ""},
      {"headcut", 0, "warning: the stream ends inside frame "},
      {"soundflip", 0, "warning: 0.03 s of sound lost at 0.5 s; silence stands in\n"},
      {"rate10", 1, "frame-rate code 10 is not an MPEG-1 rate\n"},
      {"half", 3,
       "the movie is written but its sound track failed: the sound is MPEG-2 Layer II at 24 kHz, which cannot be read "
       "(only MPEG-1 Layer II): no sound track\n"},
      {"stereo48", 3,
       "the movie is written but its sound track failed: the sound is MPEG-1 Layer II at 44.1 kHz in stereo at 48 "
       "kbit/s, which cannot be read (that bit rate is not allowed for stereo): no sound track\n"},
      {"c1", 3,
       "the movie is written but its sound track failed: the sound is on stream 0xC1, which the converter does not "
       "read (only stream 0xC0): no sound track\n"},
      {"onepicture", 1,
       "the video is shorter than one movie frame at this frame rate; the full rate (--frame-rate full) converts "
       "it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With -q the summary lines stay off standard error, so what remains there is the case's own
    // message.
    const CommandResult command = RunCommand({"-q", "-o", Out(""), dir_.HostPath(std::string(c.name) + ".mpg")});
    EXPECT_EQ(command.status, c.status);
    // An empty message means standard error must be empty.
    if (!*c.message) {
      EXPECT_EQ(command.err, "");
      continue;
    }
    // A message is searched for anywhere in standard error.
    EXPECT_NE(command.err.find(c.message), std::string::npos) << command.err;
  }
  // The cut's frame numbers: the movie holds the whole frames before the cut
  // one, two source frames to a movie frame.
  const CommandResult cut = RunCommand({"-q", "-o", Out(""), dir_.HostPath("cut.mpg")});
  int cutFrame = 0;
  unsigned held = 0;
  // Reads the frame the stream ends inside and the movie's frame count from the text after "inside
  // frame".
  ASSERT_EQ(std::sscanf(cut.err.substr(cut.err.find("inside frame")).c_str(),
                        "inside frame %d; the movie holds %u frames", &cutFrame, &held),
            2)
      << cut.err;
  const std::vector<std::uint8_t> movie = OutBytes("cut.rzm2");
  // The count the warning gives has to be the one the movie's header holds.
  EXPECT_EQ(held, ReadRzm2Header(movie.data()).frameCount);
  // Whole frames before the cut one, halved: a cut inside frame 41 leaves 40 whole source frames
  // and 20 movie frames.
  EXPECT_EQ(held, static_cast<unsigned>((cutFrame - 1) / 2));
  // The cut near 60 % has to land well inside the stream.
  EXPECT_GT(cutFrame, 20);
  EXPECT_LT(cutFrame, 50);
}

// A packet whose length was damaged: shorter, the rest of it belongs to no
// packet; 0, it ends the packets. Either way sound is lost, and the user is
// told where the damage was found.
TEST_F(CommandConvert, DamagedPacketLengthIsSaid) {
  const std::string whole = SoundStream("whole.mpg", 2.0);
  ASSERT_FALSE(whole.empty());
  const std::vector<std::uint8_t> bytes = ReadFileBytes(whole);
  // The first sound packet from the middle on.
  std::size_t audio = bytes.size() / 2;
  while (!(bytes[audio] == 0 && bytes[audio + 1] == 0 && bytes[audio + 2] == 1 && bytes[audio + 3] == 0xC0)) ++audio;
  // The packet's real length, high byte first.
  const std::size_t length = bytes[audio + 4] << 8 | bytes[audio + 5];
  const struct {
    const char* name;
    std::size_t length;
    std::size_t foundAt;
  } cases[] = {{"short", 5, audio + 6 + 5}, {"zero", 0, audio}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A forged length has to be shorter than the real one for part of the packet to be left over.
    ASSERT_LT(c.length, length);
    std::vector<std::uint8_t> forged = bytes;
    forged[audio + 4] = 0;
    // The high byte is cleared and the low byte takes the forged length.
    forged[audio + 5] = static_cast<std::uint8_t>(c.length);
    dir_.WriteFile(std::string(c.name) + ".mpg", forged);
    const CommandResult command = RunCommand({"-q", "-o", Out(""), dir_.HostPath(std::string(c.name) + ".mpg")});
    EXPECT_EQ(command.status, 0);
    EXPECT_NE(command.err.find("warning: the stream is damaged (found at byte " + std::to_string(c.foundAt) +
                               "): the movie or its sound lacks what it held there\n"),
              std::string::npos)
        << command.err;
  }
}

// A name whose outputs just fit converts: the names the outputs are written
// under first fit where they do.
TEST_F(CommandConvert, AnInputWithALongNameConverts) {
  const std::string stream = SoundStream("clip.mpg", 0.5);
  ASSERT_FALSE(stream.empty());
  // 242 plus ".rzm2" is 247 bytes, within a file name's 255.
  const std::string stem(242, 'n');
  std::filesystem::copy_file(stream, dir_.HostPath(stem + ".mpg"));
  const CommandResult command = RunCommand({"-o", Out(""), dir_.HostPath(stem + ".mpg")});
  EXPECT_EQ(command.status, 0) << command.err;
  EXPECT_EQ(OutNames(), (std::vector<std::string>{stem + ".mp3", stem + ".rzm2"}));
}

TEST_F(CommandConvert, ARunOfZerosThatEndsTheInputIsSaid) {
  const std::string stream = SoundStream("clip.mpg", 0.5);
  ASSERT_FALSE(stream.empty());
  // The file grows by 3,000,000 zero bytes, which the warning calls 3 MB.
  std::filesystem::resize_file(stream, std::filesystem::file_size(stream) + 3000000);
  const CommandResult command = RunCommand({"-o", Out(""), stream});
  EXPECT_EQ(command.status, 0) << command.err;
  EXPECT_NE(
      command.err.find("reelpack: " + stream + ": warning: the file ends in 3 MB of zeros; they were passed over\n"),
      std::string::npos)
      << command.err;
}

// The output folder is made when it is missing, with the folders above it.
TEST_F(CommandConvert, AMissingOutputFolderIsMade) {
  const std::string stream = SoundStream("clip.mpg", 0.5);
  ASSERT_FALSE(stream.empty());
  // Two folder levels, neither made yet.
  const CommandResult command = RunCommand({"-o", Out("movies/opening"), stream});
  EXPECT_EQ(command.status, 0) << command.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(Out("movies/opening/clip.rzm2")));
  EXPECT_TRUE(std::filesystem::is_regular_file(Out("movies/opening/clip.mp3")));
}

TEST_F(CommandConvert, EveryFailureSaysWhyAndLeavesEarlierOutputsAlone) {
  const std::string stream = SoundStream("clip.mpg", 0.5);
  ASSERT_FALSE(stream.empty());
  // MPEG-2 video inside an MPEG-1 system stream.
  const std::string mpeg2Video =
      MakeStream(dir_.HostPath("m2v.mpg"), "testsrc2=size=320x240:rate=25", "", "-t 0.5 -c:v mpeg2video -f mpeg");
  // The vob format writes an MPEG-2 program stream.
  const std::string mpeg2Program =
      MakeStream(dir_.HostPath("m2ps.mpg"), "testsrc2=size=320x240:rate=25", "", "-t 0.5 -c:v mpeg2video -f vob");
  ASSERT_FALSE(mpeg2Video.empty());
  ASSERT_FALSE(mpeg2Program.empty());
  dir_.WriteFile("empty.mpg", "");
  // The eight-byte PNG signature and the start of its header chunk, then zeros; the length 16
  // keeps the embedded zero bytes.
  dir_.WriteFile("picture.mpg", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + std::string(200, '\0'));
  // A folder bearing an input's name.
  std::filesystem::create_directories(dir_.HostPath("folder.mpg"));
  // A file where the output folder is named.
  dir_.WriteFile("plain", "not a folder");
  const std::string emojiName = dir_.HostPath("clip\xF0\x9F\x8E\xAC.mpg");
  // A copy under a name with a character code page 932 cannot hold.
  std::filesystem::copy_file(stream, emojiName);
  // The folders are never made: past 1,023 bytes the message expected is the length one.
  std::string longPath = dir_.HostPath("");
  while (longPath.size() < 1100) longPath += "/abcdefghij";
  longPath += "/clip.mpg";
  // The input's name fits in 255 bytes, the movie's does not.
  const std::string longStem(251, 'n');
  const std::string longName = dir_.HostPath(longStem + ".mpg");
  std::filesystem::copy_file(stream, longName);

  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string message;
    // Sets up a host failure ahead of the run, when given.
    std::function<void()> before;
  };
  const std::string out = Out("");
  // clang-format off
  const std::vector<Case> cases = {
      {"missing input", {"-o", out, dir_.HostPath("missing.mpg")}, 1,
       "reelpack: " + dir_.HostPath("missing.mpg") + ": the input is missing, empty or cannot be read\n", {}},
      {"a folder", {"-o", out, dir_.HostPath("folder.mpg")}, 1,
       "reelpack: " + dir_.HostPath("folder.mpg") + ": the input cannot be read: Is a directory\n", {}},
      {"an empty file", {"-o", out, dir_.HostPath("empty.mpg")}, 1,
       "reelpack: " + dir_.HostPath("empty.mpg") + ": the input is missing, empty or cannot be read\n", {}},
      {"a PNG picture", {"-o", out, dir_.HostPath("picture.mpg")}, 1,
       "reelpack: " + dir_.HostPath("picture.mpg") + ": no MPEG-1 system stream with video in the input\n", {}},
      {"MPEG-2 video", {"-o", out, mpeg2Video}, 1,
       "reelpack: " + mpeg2Video + ": the video is MPEG-2; only MPEG-1 video can be converted\n", {}},
      {"an MPEG-2 program stream", {"-o", out, mpeg2Program}, 1,
       "reelpack: " + mpeg2Program +
           ": the input is an MPEG-2 program stream; only MPEG-1 system streams can be converted\n", {}},
      {"a file as output folder", {"-o", dir_.HostPath("plain"), stream}, 1,
       "reelpack: " + dir_.HostPath("plain") + ": the output folder is a file\n", {}},
      {"an output folder that cannot be made", {"-o", dir_.HostPath("plain/movies"), stream}, 1,
       "reelpack: " + dir_.HostPath("plain/movies") + ": the output folder could not be made: File exists\n", {}},
      {"a movie's name too long for a file name", {"-o", out, longName}, 1,
       "reelpack: " + longName + ": the movie's name is too long for a file name: " + out + longStem + ".rzm2\n", {}},
      {"a name outside code page 932", {"-o", out, emojiName}, 1,
       "reelpack: " + emojiName +
           ": the file name has characters Shift-JIS (code page 932) cannot hold; the outputs take its name and the "
           "engine names movies in Shift-JIS: rename the file\n", {}},
      {"a path too long", {"-o", out, longPath}, 1,
       "reelpack: " + longPath + ": the path is longer than the 1,023 bytes a conversion can hold\n", {}},
      {"an unwritable output folder", {"-o", out, stream}, 1,
       "reelpack: " + out + ": no file can be written in the output folder: Permission denied\n",
       [] { HostFailCall("CreateFileA"); }},
      {"a full medium", {"-o", out, stream}, 1,
       "reelpack: " + stream + ": the movie could not be written: " + out + "clip.rzm2: No space left on device\n",
       [] { HostFailWritesAfter(20000); }},
      {"a bad option", {"--size", "1", stream}, 2,
       "reelpack: --size: '1' is not one of 320x240, 640x480\nTry 'reelpack --help' for the options.\n", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same planted outputs, earlier files the command has to leave as
    // they are.
    for (const std::string& name : OutNames()) std::filesystem::remove(Out(name));
    for (const char* name : {"clip.rzm2", "clip.mp3", "m2v.rzm2", "missing.rzm2", "picture.rzm2"}) {
      dir_.WriteFile(std::string("out/") + name, std::string("earlier ") + name);
    }
    const std::vector<std::string> before = OutNames();
    // HostFailCall and HostFailWritesAfter make host calls fail for this run; HostClearFailures
    // lifts that right after, so later cases run normally.
    if (c.before) c.before();
    const CommandResult command = RunCommand(c.args);
    HostClearFailures();
    EXPECT_EQ(command.status, c.status);
    // Phase lines may come first when the job runs long enough.
    const std::size_t lastLine = command.err.rfind('\n', command.err.size() - 2);
    const std::string tail = lastLine == std::string::npos ? command.err : command.err.substr(lastLine + 1);
    // A bad option's message spans two lines, so all of standard error is compared.
    EXPECT_EQ(c.status == 2 ? command.err : tail, c.message);
    EXPECT_EQ(command.out, "");
    // No output added or removed, and each planted file keeps its contents.
    EXPECT_EQ(OutNames(), before);
    for (const char* name : {"clip.rzm2", "clip.mp3", "m2v.rzm2", "missing.rzm2", "picture.rzm2"}) {
      EXPECT_EQ(dir_.ReadFile(std::string("out/") + name), std::string("earlier ") + name);
    }
  }
}

}  // namespace
}  // namespace job_test
