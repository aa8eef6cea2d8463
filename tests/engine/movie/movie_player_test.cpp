/*
 * Checks CMoviePlayer against a fake display on the virtual engine clock. It covers where frame 0
 * lands when a movie opens, how the due frame is picked from the clock or from a sound track's
 * play position, and how damaged or unplayable files are refused with one line on stderr. It also
 * checks how a movie's sound slot is freed when the movie stops. Each test writes a movie into the
 * temporary folder with WriteMovie, opens it, then moves the clock and calls Advance. The derived
 * fixtures add, in turn, the MP3 plug-in with a settable PositionMixer, a CGameEngine with a data
 * folder, and the small 320 x 240 screen.
 */
#include "engine/movie/movie_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/runtime/engine_clock.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/shell/game_engine.h"
#include "engine/sound/decoder_plugins.h"
#include "engine/sound/sound_mixer.h"
#include "host/module/module_api.h"
#include "host/time/time_api.h"
#include "tests/engine/movie/fake_display.h"
#include "tests/engine/movie/present_reference.h"
#include "tests/support/file_bytes.h"
#include "tests/support/movie_fixture.h"
#include "tests/support/temp_dir_test.h"

namespace {

// A mixer whose slot 0 reports the position the test sets.
struct PositionMixer : CSoundMixer {
  // The play position in milliseconds that slot 0 reports; the tests set -1 to stand for a track
  // that has ended.
  std::int32_t position = 0;
  // Every other slot reports -1, so only a track on slot 0 can carry a position.
  std::int32_t GetPlayPosition(int slot) override { return slot == 0 ? position : -1; }
};

// Fixture that runs each player on the virtual clock and a VGA-sized screen; most tests build
// their own FakeDisplay of the geometry they need.
class MoviePlayerTest : public TempDirTest {
 protected:
  void SetUp() override {
    HostClockSetMode(HostClockMode::Virtual);
    // Starting at 5000 ms rather than 0 shows that frame times count from when the movie opens.
    // For example, the 2000 ms that makes frame 30 due at 15 frames a second is measured from the
    // open.
    HostClockSetVirtualNow(5000);
    UseScreen(kVga);
  }
  // Puts the real clock back so that nothing run after this fixture sees frozen virtual time.
  void TearDown() override { HostClockSetMode(HostClockMode::Real); }

  static void UseScreen(const DisplayGeometry& display) {
    // The screen's width is taken from the display's row count and its height from its column
    // count, so the display's rows run across the screen's width.
    SetScreenWidth(static_cast<std::int32_t>(display.rows));
    SetScreenHeight(static_cast<std::int32_t>(display.columns));
  }
  std::string WriteMovie(const std::string& name, const Rzm2Header& header,
                         const std::vector<std::vector<std::uint8_t>>& records) {
    // The file goes into the temporary folder; the engine-form path is returned because Open takes
    // that form, while the messages checked below show the host form.
    dir_.WriteFile(name, MovieFileBytes(header, records));
    return dir_.EnginePath(name);
  }
  // What the display shows after presenting record on a display that was
  // blank (or cleared to black).
  static std::vector<std::uint16_t> Expected(const Rzm2Header& header, const std::vector<std::uint8_t>& record,
                                             const DisplayGeometry& display, bool smooth, std::uint16_t blank) {
    // The reference frame is built at the header's stored size from the decoded record,
    // independent of the player's own decoder.
    const ReferenceFrame frame{header.storedWidth, header.storedHeight, DecodeMovieRecord(record)};
    // Version 1 is passed as the negation of version2. The value blank is what every display pixel
    // outside the picture keeps.
    return ExpectedDisplay(frame, !header.version2, smooth, display.rows, display.columns, blank);
  }
  // Pixels of the display that differ from expected.
  static std::size_t Differences(const FakeDisplay& fake, const DisplayGeometry& display,
                                 const std::vector<std::uint16_t>& expected) {
    std::size_t wrong = 0;
    // Walks the whole display and compares each pixel with expected, which is laid out row by row
    // with display.columns pixels per row.
    for (std::uint32_t row = 0; row < display.rows; ++row) {
      for (std::uint32_t column = 0; column < display.columns; ++column) {
        wrong += fake.At(row, column) != expected[row * display.columns + column];
      }
    }
    return wrong;
  }
  // Moves the clock first so that the player's Advance sees the new time; the return value of
  // Advance is dropped here, and tests that need it call player.Advance again.
  void Advance(CMoviePlayer& player, std::uint32_t ms) {
    HostClockAdvance(ms);
    player.Advance();
  }
};

// One way of opening a movie: the format version, the frame size, the panel, the quality argument
// passed to Open, and whether the player must decode straight into display memory (IsDirect).
struct OpenCase {
  const char* what;
  bool version2;
  std::uint32_t width, height;
  DisplayGeometry display;
  std::uint32_t vgaQuality;
  bool direct;
};

TEST_F(MoviePlayerTest, OpenShowsFrameZeroAsTheReferencePlacesIt) {
  const OpenCase cases[] = {
      {"240 x 320 doubled", true, 240, 320, kVga, 0, false},
      {"240 x 320 doubled and smoothed", true, 240, 320, kVga, 1, false},
      {"240 x 320 on a small panel: decoded into it", true, 240, 320, kQvga, 0, true},
      {"480 x 640: decoded into the display", true, 480, 640, kVga, 0, true},
      {"480 x 640 on a padded panel: copied", true, 480, 640, kPaddedVga, 0, false},
      {"version 1 of 480 x 640: copied, never direct", false, 480, 640, kVga, 0, false},
      {"version 1 of 160 x 120: cleared, centred", false, 160, 120, kVga, 1, false},
      {"261 x 320: cleared, centred and cropped", true, 261, 320, kVga, 1, false},
      {"448 x 640: cleared, centred", true, 448, 640, kVga, 0, false},
  };
  // Each case writes its own clip.rzm2 over the last one and sets the screen size before the
  // display and player are made.
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    UseScreen(c.display);
    FakeDisplay display(c.display);
    const Rzm2Header header = MovieHeader(c.version2, c.width, c.height, 15, 1);
    const auto records = BlockPictureRecords(3, c.width, c.height);
    const std::string path = WriteMovie("clip.rzm2", header, records);
    CMoviePlayer player;
    // Open returns 1 when the movie can play and 0 when it is refused; the null mixer means no
    // sound track is looked for.
    ASSERT_EQ(player.Open(path.c_str(), nullptr, 100, 1, c.vgaQuality), 1);
    EXPECT_EQ(player.IsDirect(), c.direct);
    // Only 240 x 320 and 480 x 640 are sizes that need no clear. For those, pixels the picture
    // does not cover keep the fake display's blank value; every other size is cleared to 0 first.
    const bool defined = (c.width == 240 && c.height == 320) || (c.width == 480 && c.height == 640);
    const auto expected = Expected(header, records[0], c.display, c.vgaQuality != 0, defined ? FakeDisplay::kBlank : 0);
    EXPECT_EQ(Differences(display, c.display, expected), 0u);
    // A check on the fake display's canaries, so that no write by the player lands outside display
    // memory.
    EXPECT_EQ(display.CanaryDamage(), 0u);
  }
}

// The small screen's build shows no frame of a movie made for the large
// one: that is said once, when it opens, and the movie still plays.
TEST_F(MoviePlayerTest, AMovieLargerThanTheScreenShowsIsSaidOnce) {
  // Each case gives the text expected on stderr, or an empty string when nothing may be said.
  const struct {
    const char* what;
    bool version2;
    std::uint32_t width, height;
    DisplayGeometry display;
    const char* said;  // empty: nothing
  } cases[] = {
      {"480 x 640 on the small screen", true, 480, 640, kQvga,
       "clip.rzm2 is 640 x 480, larger than this build's 320 x 240 screen shows: its frames are not shown, its "
       "sound plays (convert it at the screen's size)\n"},
      {"version 1 of 640 x 480 on the small screen", false, 640, 480, kQvga,
       "clip.rzm2 is 640 x 480, larger than this build's 320 x 240 screen shows"},
      {"240 x 320 on the small screen", true, 240, 320, kQvga, ""},
      {"480 x 640 on the large screen", true, 480, 640, kVga, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseScreen(c.display);
    FakeDisplay display(c.display);
    const std::string path = WriteMovie("clip.rzm2", MovieHeader(c.version2, c.width, c.height, 15, 1),
                                        BlockPictureRecords(3, c.width, c.height));
    CMoviePlayer player;
    // Stderr is captured across the open and two later advances, so a message repeated on every
    // frame would show up as a second "movie: ".
    testing::internal::CaptureStderr();
    ASSERT_EQ(player.Open(path.c_str(), nullptr, 100, 1, 0), 1);
    Advance(player, 100);
    // Advance returns 1 while the movie plays, even though its frames are not shown.
    EXPECT_EQ(player.Advance(), 1);
    Advance(player, 70);
    // At 170 ms and 15 frames a second, 170 * 15 / 1000 = 2.55, so frame 2 is due: the frames keep
    // running on the clock.
    EXPECT_EQ(player.CurrentFrame(), 2);
    const std::string said = testing::internal::GetCapturedStderr();
    if (*c.said) {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      // This check passes only if the first and last "movie: " sit at the same place, and the one
      // above proves one is there, so the line is said exactly once.
      EXPECT_EQ(said.find("movie: "), said.rfind("movie: ")) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

// Each is said once, with the file and why; a missing movie is the caller's
// to judge and says nothing.
TEST_F(MoviePlayerTest, MoviesThatCannotPlayAreRefusedWithoutDrawingAndSaidWhy) {
  // No case may draw, so a single display serves them all.
  FakeDisplay display(kVga);
  const auto good = BlockPictureRecords(2, 240, 320);
  const std::vector<std::uint8_t> whole = MovieFileBytes(MovieHeader(true, 240, 320, 15, 1), good);
  std::vector<std::uint8_t> truncated = whole;
  // Dropping 10 bytes leaves the index intact but puts the last record's data past the end of the
  // file.
  truncated.resize(truncated.size() - 10);
  std::vector<std::uint8_t> absurdCount = whole;
  // Bytes 8 to 11 hold the frame count (they are zeroed for the empty movie below); all 0xFF makes
  // the count 0xFFFFFFFF, so the index would run past the end of the file.
  absurdCount[8] = absurdCount[9] = absurdCount[10] = absurdCount[11] = 0xFF;
  // The three rate cases show the limit: 1001 frames a second is more than one a millisecond, and
  // 0xFFFFFFFF / 1001 is about 4.29 million a second, while 0 in either part of the rate counts as
  // a damaged header.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"523 x 640: more macroblocks than the decoder takes", MovieFileBytes(MovieHeader(true, 523, 640, 15, 1), {}),
       "frames of 523 x 640 are larger than the player takes"},
      {"a width that wraps round when aligned", MovieFileBytes(MovieHeader(true, 0xFFFFFFFF, 320, 15, 1), good),
       "frames of 4294967295 x 320 are larger than the player takes"},
      {"a width of 0", MovieFileBytes(MovieHeader(true, 0, 320, 15, 1), good), "frames of 0 x 320 have no area"},
      {"time base 0", MovieFileBytes(MovieHeader(true, 240, 320, 15, 0), good), "header or frame index is damaged"},
      {"rate 0", MovieFileBytes(MovieHeader(true, 240, 320, 0, 1), good), "header or frame index is damaged"},
      {"rate 1001 a second", MovieFileBytes(MovieHeader(true, 240, 320, 1001, 1), good),
       "frame rate is more than a frame a millisecond"},
      {"rate numerator all ones", MovieFileBytes(MovieHeader(true, 240, 320, 0xFFFFFFFF, 1001), good),
       "frame rate is more than a frame a millisecond"},
      {"truncated", truncated, "frames lie past the end of the file"},
      {"cut inside the index", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 60),
       "frame index runs past the end of the file"},
      {"cut inside the header", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 20),
       "shorter than a movie header"},
      {"absurd frame count", absurdCount, "frame index runs past the end of the file"},
  };
  // Every case must be refused with Open returning 0. It must not draw, and it must give exactly
  // one newline-ended line that names the host path and the case's reason.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.WriteFile("bad.rzm2", c.bytes);
    CMoviePlayer player;
    testing::internal::CaptureStderr();
    EXPECT_EQ(player.Open(dir_.EnginePath("bad.rzm2").c_str(), nullptr, 100, 1, 0), 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(display.Draws(), 0);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find("movie: " + dir_.HostPath("bad.rzm2") + " could not be played: "), std::string::npos)
        << messages;
    EXPECT_NE(messages.find(c.reason), std::string::npos) << messages;
  }
  CMoviePlayer missing;
  testing::internal::CaptureStderr();
  // A file that does not exist returns 0 without a word; it is left to the caller to report.
  EXPECT_EQ(missing.Open(dir_.EnginePath("none.rzm2").c_str(), nullptr, 100, 1, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // One behind a link that loops is there, not missing: said with the reason.
  std::filesystem::create_symlink("loop.rzm2", dir_.HostPath("loop.rzm2"));
  CMoviePlayer looped;
  testing::internal::CaptureStderr();
  EXPECT_EQ(looped.Open(dir_.EnginePath("loop.rzm2").c_str(), nullptr, 100, 1, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "movie: " + dir_.HostPath("loop.rzm2") +
                " could not be played: it cannot be opened (Too many levels of symbolic links)\n");
  // A frame count gone to 0 leaves a movie that opens and shows nothing: said too.
  std::vector<std::uint8_t> noFrames = whole;
  // With a frame count of 0, nothing in the index can run past the file, so the movie opens (Open
  // returns 1) and only the message says it shows nothing.
  noFrames[8] = noFrames[9] = noFrames[10] = noFrames[11] = 0;
  dir_.WriteFile("empty.rzm2", noFrames);
  CMoviePlayer empty;
  testing::internal::CaptureStderr();
  EXPECT_EQ(empty.Open(dir_.EnginePath("empty.rzm2").c_str(), nullptr, 100, 1, 0), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "movie: " + dir_.HostPath("empty.rzm2") + " has no frames; nothing is shown\n");
}

// The due frame is the whole part of ms * numerator / (timeBase * 1000). For 15/1 at 2000 ms that
// gives 30; for 30/2 at 1000 ms it gives 15. At 30000/2002 (about 29.97 a second), 1000 ms gives
// 14.98, so 14, and 1002 ms gives 15.01, so 15.
TEST_F(MoviePlayerTest, WithoutSoundTheEngineClockPicksTheFrame) {
  const struct {
    std::uint32_t numerator, timeBase, ms;
    std::int64_t frame;
  } cases[] = {
      {15, 1, 2000, 30},
      {30, 2, 1000, 15},
      {30000, 2002, 1000, 14},
      {30000, 2002, 1002, 15},
  };
  FakeDisplay display(kVga);
  for (const auto& c : cases) {
    // A 32 x 32 movie with 40 frames, enough that no case runs past its end.
    const std::string path =
        WriteMovie("clock.rzm2", MovieHeader(true, 32, 32, c.numerator, c.timeBase), BlockPictureRecords(40, 32, 32));
    CMoviePlayer player;
    ASSERT_EQ(player.Open(path.c_str(), nullptr, 100, 1, 0), 1);
    Advance(player, c.ms);
    EXPECT_EQ(player.CurrentFrame(), c.frame) << c.numerator << "/" << c.timeBase << " at " << c.ms;
  }
}

TEST_F(MoviePlayerTest, OnlyTheDueFrameIsDecodedAndShown) {
  FakeDisplay display(kVga);
  const Rzm2Header header = MovieHeader(true, 240, 320, 30, 1);
  const auto records = BlockPictureRecords(20, 240, 320);
  CMoviePlayer player;
  ASSERT_EQ(player.Open(WriteMovie("due.rzm2", header, records).c_str(), nullptr, 100, 1, 0), 1);
  // At 30 frames a second, 300 ms makes frame 9 due.
  Advance(player, 300);
  ASSERT_EQ(player.CurrentFrame(), 9);
  const std::uint32_t decoded = player.FramesDecoded();
  // Nothing new is due: nothing is decoded.
  Advance(player, 10);
  EXPECT_EQ(player.FramesDecoded(), decoded);
  // At 400 ms frame 12 is due. Frames 10 and 11 are skipped, so only one more frame is decoded.
  Advance(player, 90);
  EXPECT_EQ(player.CurrentFrame(), 12);
  EXPECT_EQ(player.FramesDecoded(), decoded + 1);
  EXPECT_EQ(Differences(display, kVga, Expected(header, records[12], kVga, false, FakeDisplay::kBlank)), 0u);
  // Past the last frame the movie ends.
  HostClockAdvance(1000);
  EXPECT_EQ(player.Advance(), 0);
}

TEST_F(MoviePlayerTest, ARecordTheDecoderRefusesKeepsThePicture) {
  FakeDisplay display(kVga);
  // Ten frames a second, so each Advance of 100 ms makes the next record due.
  const Rzm2Header header = MovieHeader(true, 240, 320, 10, 1);
  auto records = BlockPictureRecords(4, 240, 320);
  // Records 1 and 2 are refused in two ways: one is cut in half and the other has a size that
  // differs from the header.
  records[1].resize(records[1].size() / 2);      // cut short
  records[2] = BlockPictureRecord(224, 320, 2);  // another size
  CMoviePlayer player;
  ASSERT_EQ(player.Open(WriteMovie("bad.rzm2", header, records).c_str(), nullptr, 100, 1, 0), 1);
  const auto first = Expected(header, records[0], kVga, false, FakeDisplay::kBlank);
  // At frames 1 and 2 the movie goes on (Advance returns 1), but the display keeps frame 0's
  // picture.
  for (std::int64_t frame = 1; frame <= 2; ++frame) {
    Advance(player, 100);
    ASSERT_EQ(player.CurrentFrame(), frame);
    EXPECT_EQ(player.Advance(), 1);
    EXPECT_EQ(Differences(display, kVga, first), 0u);
  }
  // Frame 3 is whole again and is shown as usual, so a refused record does not stop later ones.
  Advance(player, 100);
  EXPECT_EQ(Differences(display, kVga, Expected(header, records[3], kVga, false, FakeDisplay::kBlank)), 0u);
}

// The MP3 track is real sound the mixer starts; the test moves its position.
class SoundClockTest : public MoviePlayerTest {
 protected:
  // Adds the real MP3 plug-in, loaded from the built binary's folder, to the MoviePlayerTest
  // setup; a plug-in that fails to load stops the test at once.
  void SetUp() override {
    MoviePlayerTest::SetUp();
    HostSetModulePath(NOVEL_BINARY_DIR "/bin/novel_ce5");
    LoadMp3Plugin();
    ASSERT_TRUE(Mp3PluginReady());
  }
  void TearDown() override {
    mixer.Close();  // its channel reads through the plug-in
    FreeMp3Plugin();
    HostSetModulePath("");
    MoviePlayerTest::TearDown();
  }
  // A movie of 15 frames a second named as its track.
  void OpenWithTrack(CMoviePlayer& player, const std::string& trackName, std::uint32_t frames = 100) {
    // A rate of 30 over a time base of 2 is 15 frames a second. The movie takes the track's name
    // with .rzm2 in place of its extension, which is how the player finds the track.
    const std::string path =
        WriteMovie(MovieOf(trackName), MovieHeader(true, 32, 32, 30, 2), BlockPictureRecords(frames, 32, 32));
    // Only .mp3 names get real sound; any other name gets plain text that no decoder can read, as
    // the refused .ogg case needs.
    if (trackName.ends_with(".mp3")) {
      dir_.WriteFile(trackName, ReadFileBytes(NOVEL_TEST_DATA_DIR "/sound/sine22_stereo.mp3"));
    } else {
      dir_.WriteFile(trackName, std::string("not really sound"));
    }
    // Passing the mixer lets Open look for and start a sound track on slot 0.
    ASSERT_EQ(player.Open(path.c_str(), &mixer, 100, 1, 0), 1);
  }
  // How long the device plays after the mixer has taken a track's last sound.
  std::uint32_t QueuedSoundMs() const {
    // The length in milliseconds of all queued buffers: their total bytes divided by the bytes
    // played each millisecond, at 4 bytes per output frame of the output rate.
    return CSoundMixer::kBuffers * mixer.GetBufferBytes() * 1000 / (mixer.GetOutputRate() * 4);
  }
  static std::string MovieOf(const std::string& trackName) {
    // Swaps the extension, so "clip.mp3" becomes "clip.rzm2"; a name without a dot gives npos to
    // substr, which keeps the whole name before ".rzm2" is added.
    return trackName.substr(0, trackName.rfind('.')) + ".rzm2";
  }
  FakeDisplay display{kVga};
  PositionMixer mixer;
};

TEST_F(SoundClockTest, ThePlayPositionPicksTheFrame) {
  CMoviePlayer player;
  OpenWithTrack(player, "clip.mp3");
  ASSERT_TRUE(player.IsClockedBySound());
  // A position of 1000 ms at 15 frames a second makes frame 15 due, whereas the 3000 ms on the
  // clock would make it 45.
  mixer.position = 1000;
  Advance(player, 3000);  // the engine clock does not count
  EXPECT_EQ(player.CurrentFrame(), 15);
}

TEST_F(SoundClockTest, AnOggTrackIsFoundToo) {
  CMoviePlayer player;
  OpenWithTrack(player, "clip.ogg");
  // The .ogg track is found under the movie's name just as the .mp3 one is.
  EXPECT_TRUE(player.IsClockedBySound());
}

// A track that ends well before the last frame (cut or damaged) ends the
// movie there, which is said; one that ends in the last second, or in the
// last tenth of a short movie, is as planned.
TEST_F(SoundClockTest, AFinishedTrackEndsTheMovieAndAnEarlyEndIsSaid) {
  // The 100-frame movie lasts 6667 ms: an end at 400 ms is said, while 6000 ms falls within its
  // last second. The 30-frame movie lasts 2000 ms: 1800 ms is within its last tenth, but 1500 ms
  // is said, even though it is within the last second.
  const struct {
    std::uint32_t frames;
    std::int32_t lastPosition;
    const char* said;
  } cases[] = {{100, 400, "ends at frame 7 of 100: its sound track ended there\n"},
               {100, 6000, ""},
               {30, 1500, "ends at frame 23 of 30: its sound track ended there\n"},
               {30, 1800, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.lastPosition << " ms");
    CMoviePlayer player;
    OpenWithTrack(player, "clip.mp3", c.frames);
    mixer.position = c.lastPosition;
    EXPECT_EQ(player.Advance(), 1);
    // -1 is taken as the end of the track; the first Advance after it still returns 1, and the
    // movie ends only once the queued sound has had time to play.
    mixer.position = -1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(player.Advance(), 1);  // the device still plays what it holds
    HostClockAdvance(QueuedSoundMs());
    EXPECT_EQ(player.Advance(), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    if (*c.said) {
      EXPECT_NE(said.find("movie: "), std::string::npos) << said;
      EXPECT_NE(said.find("clip.rzm2 " + std::string(c.said)), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

// The mixer ends the track once it has taken its last sound, up to its
// queued buffers before the device has played it: the frames follow the
// clock from the last position read until then, so a track that lasts as
// long as the movie shows its last frame.
TEST_F(SoundClockTest, TheFramesRunOnWhileTheDevicePlaysTheTracksEnd) {
  CMoviePlayer player;
  // Frame 6, the last of 7, is due at 6 / 15 s = 400 ms.
  OpenWithTrack(player, "clip.mp3", 7);  // 15 frames a second: frame 6 is due at 400 ms
  // At 380 ms, 5.7 frames have passed, so frame 5 is shown.
  mixer.position = 380;
  EXPECT_EQ(player.Advance(), 1);
  EXPECT_EQ(player.CurrentFrame(), 5);
  mixer.position = -1;
  testing::internal::CaptureStderr();
  // The track ends, and 30 ms of clock time on from the last position read gives 410 ms, so frame
  // 6 is due.
  Advance(player, 30);
  EXPECT_EQ(player.CurrentFrame(), 6);
  EXPECT_EQ(player.FramesDecoded(), 3u);  // frames 0, 5 and 6
  // Only after the queued sound has played does the movie end, and because the track lasted as
  // long as the movie, nothing is said.
  HostClockAdvance(QueuedSoundMs());
  EXPECT_EQ(player.Advance(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A track that ends or stalls before its position grows leaves the frames to
// the clock, which is said once; one the mixer refused was said by the mixer.
TEST_F(SoundClockTest, ATrackThatNeverPlaysHandsOverToTheClockAndIsSaid) {
  const struct {
    const char* track;
    std::int32_t stuck;
    const char* said;
  } cases[] = {{"ended.mp3", -1, "ended before it played"},
               {"stalled.mp3", 0, "did not start playing within a second"},
               {"refused.ogg", -1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.track << " at " << c.stuck);
    CMoviePlayer player;
    testing::internal::CaptureStderr();
    OpenWithTrack(player, c.track);
    mixer.position = c.stuck;
    Advance(player, 400);
    // The stuck track holds frame 0 at 400 ms; the extra 1600 ms takes it past the one second it
    // is given to start.
    if (c.stuck == 0) {
      // Still waiting for the track to start: the first frame stays.
      EXPECT_EQ(player.CurrentFrame(), 0);
      Advance(player, 1600);
    }
    EXPECT_EQ(player.Advance(), 1);
    Advance(player, 100);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(player.IsClockedBySound());
    // After the handover the frame comes from the clock counted from the open: 500 ms gives 7.5,
    // so frame 7, and 2100 ms gives 31.5, so frame 31.
    EXPECT_EQ(player.CurrentFrame(), c.stuck == 0 ? 31 : 7);
    if (c.said) {
      const std::string line =
          "movie: " + dir_.HostPath(MovieOf(c.track)) + ": its sound track " + dir_.HostPath(c.track) + " " + c.said;
      EXPECT_NE(said.find(line), std::string::npos) << said;
      EXPECT_EQ(said.find("movie: "), said.rfind("movie: ")) << said;
    } else {
      // The refusal is said by the mixer with the quoted file name; the player adds no "movie: "
      // line of its own.
      EXPECT_NE(said.find("refused.ogg\" cannot be decoded"), std::string::npos) << said;
      EXPECT_EQ(said.find("movie: "), std::string::npos) << said;
    }
  }
}

class StartMovieTest : public MoviePlayerTest {
 protected:
  void SetUp() override {
    MoviePlayerTest::SetUp();
    // StartMovie looks for movies in this folder; the volume options are set so that a track
    // started here has set levels.
    engine.dataFolder = dir_.EnginePath("data.v2/");
    engine.options[MOV_VOL] = 50;
    engine.options[MASTER_VOL] = 80;
  }
  FakeDisplay display{kVga};
  CGameEngine engine;
};

TEST_F(StartMovieTest, TheNamePicksTheMovieInTheDataFolder) {
  const Rzm2Header newer = MovieHeader(true, 240, 320, 15, 1);
  const Rzm2Header older = MovieHeader(false, 160, 120, 15, 1);
  const auto newerRecords = BlockPictureRecords(2, 240, 320);
  const auto olderRecords = BlockPictureRecords(2, 160, 120);
  WriteMovie("data.v2/movie01.rzm", older, olderRecords);
  // Only the base name counts: "op/movie01.txt" finds data.v2/movie01.rzm. StartMovie returns 0
  // when a movie starts.
  EXPECT_EQ(engine.StartMovie("op/movie01.txt"), 0);
  ASSERT_TRUE(engine.backBuffer->IsMoviePlaying());
  // The older 160 x 120 movie is cleared around, so the blank outside it is 0.
  EXPECT_EQ(Differences(display, kVga, Expected(older, olderRecords[0], kVga, false, 0)), 0u);
  // StopMovie returns 1 when it stopped a playing movie.
  EXPECT_EQ(engine.backBuffer->StopMovie(), 1);

  WriteMovie("data.v2/movie01.rzm2", newer, newerRecords);
  display.Reset();
  // With both files there, the .rzm2 one is the one shown.
  EXPECT_EQ(engine.StartMovie("op/movie01.txt"), 0);
  EXPECT_EQ(Differences(display, kVga, Expected(newer, newerRecords[0], kVga, false, FakeDisplay::kBlank)), 0u);

  // No movie02 file is there, so StartMovie returns 1, nothing plays, and StopMovie has nothing to
  // stop (it returns 0).
  EXPECT_EQ(engine.StartMovie("movie02"), 1);
  EXPECT_FALSE(engine.backBuffer->IsMoviePlaying());
  EXPECT_EQ(engine.backBuffer->StopMovie(), 0);
}

TEST_F(StartMovieTest, PollingPlaysTheMovieToItsEnd) {
  WriteMovie("data.v2/short.rzm2", MovieHeader(true, 32, 32, 10, 1), BlockPictureRecords(3, 32, 32));
  ASSERT_EQ(engine.StartMovie("short"), 0);
  int polls = 0;
  // The 1000 limit keeps a movie that never ends from hanging the loop.
  while (engine.backBuffer->PollMovie() == 1 && polls < 1000) {
    HostClockAdvance(10);
    ++polls;
  }
  // Each poll also sleeps 1 ms: the 300 ms of three frames pass in 28 polls.
  EXPECT_EQ(polls, 28);
  EXPECT_FALSE(engine.backBuffer->IsMoviePlaying());
}

// The small-screen build: a 320 x 240 screen whose display access brackets
// every use of display memory.
class SmallScreenMovieTest : public MoviePlayerTest {
 protected:
  void SetUp() override {
    MoviePlayerTest::SetUp();
    // The screen is set to 320 x 240 for every test of this fixture; each test makes its own QVGA
    // or padded display.
    UseScreen(kQvga);
  }
  std::string Movie(const Rzm2Header& header, const std::vector<std::vector<std::uint8_t>>& records) {
    return WriteMovie("clip.rzm2", header, records);
  }
};

TEST_F(SmallScreenMovieTest, MatchingFramesAreDecodedIntoTheDisplayOneBracketEach) {
  FakeDisplay display(kQvga);
  const Rzm2Header header = MovieHeader(true, 240, 320, 10, 1);
  const auto records = BlockPictureRecords(4, 240, 320);
  CMoviePlayer player;
  ASSERT_EQ(player.Open(Movie(header, records).c_str(), nullptr, 100, 1, 0), 1);
  ASSERT_TRUE(player.IsDirect());
  // No clear at open: frame 0's decode is the only access.
  EXPECT_EQ(display.Draws(), 1);
  EXPECT_EQ(display.Ends(), 1);
  for (std::int64_t frame = 1; frame <= 3; ++frame) {
    Advance(player, 100);
    ASSERT_EQ(player.CurrentFrame(), frame);
    EXPECT_EQ(display.Draws(), frame + 1);
    EXPECT_EQ(display.Ends(), frame + 1);
    EXPECT_EQ(Differences(display, kQvga, Expected(header, records[frame], kQvga, false, FakeDisplay::kBlank)), 0u);
  }
  // Nothing left to copy.
  player.PresentFrameV2();
  EXPECT_EQ(display.Draws(), 4);
  EXPECT_EQ(display.CanaryDamage(), 0u);
}

TEST_F(SmallScreenMovieTest, OtherMoviesAndPanelsGoThroughTheFrameBuffer) {
  const DisplayGeometry padded{240, 320, 2, 512};
  const struct {
    const char* what;
    bool version2;
    std::uint32_t width, height;
    DisplayGeometry display;
    // 1 when a single access decodes or presents the frame, 2 when the panel is also cleared
    // first.
    int accessesAtOpen;  // clear, decode, present
    std::uint16_t blank;
  } cases[] = {
      {"padded rows: decoded, then copied", true, 240, 320, padded, 1, FakeDisplay::kBlank},
      {"version 1 of 240 x 320: copied turned", false, 240, 320, kQvga, 1, FakeDisplay::kBlank},
      {"version 1 of 160 x 120: cleared, centred", false, 160, 120, kQvga, 2, 0},
      {"version 2 of 160 x 120: cleared, centred", true, 160, 120, kQvga, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisplay display(c.display);
    const Rzm2Header header = MovieHeader(c.version2, c.width, c.height, 10, 1);
    const auto records = BlockPictureRecords(2, c.width, c.height);
    CMoviePlayer player;
    ASSERT_EQ(player.Open(Movie(header, records).c_str(), nullptr, 100, 1, 0), 1);
    EXPECT_FALSE(player.IsDirect());
    EXPECT_EQ(display.Draws(), c.accessesAtOpen);
    EXPECT_EQ(display.Ends(), c.accessesAtOpen);
    EXPECT_EQ(Differences(display, c.display, Expected(header, records[0], c.display, false, c.blank)), 0u);
    Advance(player, 100);
    // Each later frame adds exactly one access, whatever the path.
    EXPECT_EQ(display.Draws(), c.accessesAtOpen + 1);
    EXPECT_EQ(Differences(display, c.display, Expected(header, records[1], c.display, false, c.blank)), 0u);
    EXPECT_EQ(display.CanaryDamage(), 0u);
  }
}

TEST_F(SmallScreenMovieTest, FramesTheScreenCannotShowTouchNothing) {
  // 480 x 640 frames are decoded into a buffer of their own size and never
  // presented on a 320-wide screen; a record larger than the header's is not
  // decoded at all, so the panel keeps its picture.
  FakeDisplay display(kQvga);
  CMoviePlayer large;
  ASSERT_EQ(large.Open(Movie(MovieHeader(true, 480, 640, 10, 1), BlockPictureRecords(2, 480, 640)).c_str(), nullptr,
                       100, 1, 0),
            1);
  // The 480 x 640 frames are still decoded, once at open and again when frame 1 is due, but they
  // never reach the display.
  EXPECT_EQ(large.FramesDecoded(), 1u);
  Advance(large, 100);
  EXPECT_EQ(large.FramesDecoded(), 2u);
  EXPECT_EQ(display.Draws(), 0);
  EXPECT_EQ(display.Ends(), 0);
  EXPECT_EQ(display.CanaryDamage(), 0u);

  const Rzm2Header header = MovieHeader(true, 240, 320, 10, 1);
  auto records = BlockPictureRecords(3, 240, 320);
  // Record 1 is 240 x 336 against a 240 x 320 header, so it is not decoded, and its frame time
  // passes with no access to the display.
  records[1] = BlockPictureRecord(240, 336, 1);
  CMoviePlayer wrongSize;
  ASSERT_EQ(wrongSize.Open(Movie(header, records).c_str(), nullptr, 100, 1, 0), 1);
  ASSERT_TRUE(wrongSize.IsDirect());
  const int accesses = display.Draws();
  Advance(wrongSize, 100);
  ASSERT_EQ(wrongSize.CurrentFrame(), 1);
  EXPECT_EQ(display.Draws(), accesses);
  EXPECT_EQ(Differences(display, kQvga, Expected(header, records[0], kQvga, false, FakeDisplay::kBlank)), 0u);
  // Frame 2 is the right size again and is decoded into the display.
  Advance(wrongSize, 100);
  EXPECT_EQ(Differences(display, kQvga, Expected(header, records[2], kQvga, false, FakeDisplay::kBlank)), 0u);
  EXPECT_EQ(display.CanaryDamage(), 0u);
}

TEST_F(SmallScreenMovieTest, WithoutATrackTheClockLeadsAndAFrozenClockHoldsTheFrame) {
  FakeDisplay display(kQvga);
  const Rzm2Header header = MovieHeader(true, 240, 320, 10, 1);
  const auto records = BlockPictureRecords(10, 240, 320);
  CMoviePlayer player;
  ASSERT_EQ(player.Open(Movie(header, records).c_str(), nullptr, 100, 1, 0), 1);
  EXPECT_FALSE(player.IsClockedBySound());
  // Without a track the clock leads: at 200 ms and 10 frames a second, frame 2 is due.
  Advance(player, 200);
  EXPECT_EQ(player.CurrentFrame(), 2);
  // While the clock is frozen, 500 ms of virtual time pass but the frame stays at 2.
  FreezeClock(1);
  Advance(player, 500);
  EXPECT_EQ(player.CurrentFrame(), 2);
  EXPECT_EQ(Differences(display, kQvga, Expected(header, records[2], kQvga, false, FakeDisplay::kBlank)), 0u);
  FreezeClock(0);
  // Once unfrozen, the time that passed while frozen counts: 700 ms makes frame 7 due at once.
  Advance(player, 0);
  EXPECT_EQ(player.CurrentFrame(), 7);
}

TEST_F(SmallScreenMovieTest, ASuspendedDisplayIsNotWritten) {
  FakeDisplay display(kQvga);
  // The display refuses access: the clear and the present are both tried (two Draws), but none is
  // ended, and no pixel changes from blank.
  display.Refuse(true);
  const Rzm2Header header = MovieHeader(true, 160, 120, 10, 1);
  CMoviePlayer player;
  ASSERT_EQ(player.Open(Movie(header, BlockPictureRecords(2, 160, 120)).c_str(), nullptr, 100, 1, 0), 1);
  EXPECT_EQ(display.Draws(), 2);
  EXPECT_EQ(display.Ends(), 0);
  EXPECT_EQ(Differences(display, kQvga, std::vector<std::uint16_t>(240 * 320, FakeDisplay::kBlank)), 0u);
}

// What a screen shows of a movie, row by row of the display.
std::vector<std::uint16_t> Shown(const FakeDisplay& display, const DisplayGeometry& geometry) {
  std::vector<std::uint16_t> pixels;
  for (std::uint32_t row = 0; row < geometry.rows; ++row) {
    for (std::uint32_t column = 0; column < geometry.columns; ++column) pixels.push_back(display.At(row, column));
  }
  return pixels;
}

TEST_F(MoviePlayerTest, TheSmallScreensDirectFrameDoubledIsTheLargeScreensFrame) {
  const Rzm2Header header = MovieHeader(true, 240, 320, 10, 1);
  const std::string path = WriteMovie("clip.rzm2", header, BlockPictureRecords(2, 240, 320));
  std::vector<std::uint16_t> small;
  {
    UseScreen(kQvga);
    FakeDisplay display(kQvga);
    CMoviePlayer player;
    ASSERT_EQ(player.Open(path.c_str(), nullptr, 100, 1, 0), 1);
    ASSERT_TRUE(player.IsDirect());
    // On the small screen frame 1 is decoded straight into the display, and that picture is kept
    // for the comparison.
    Advance(player, 100);
    small = Shown(display, kQvga);
  }
  UseScreen(kVga);
  FakeDisplay display(kVga);
  CMoviePlayer player;
  ASSERT_EQ(player.Open(path.c_str(), nullptr, 100, 1, 0), 1);
  ASSERT_FALSE(player.IsDirect());
  Advance(player, 100);
  std::size_t wrong = 0;
  for (std::uint32_t row = 0; row < kVga.rows; ++row) {
    for (std::uint32_t column = 0; column < kVga.columns; ++column) {
      // Each large-screen pixel must equal the small-screen pixel at half its row and column, so
      // the large picture is the small one doubled in both directions.
      wrong += display.At(row, column) != small[(row / 2) * kQvga.columns + column / 2];
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(MoviePlayerTest, ALargeScreenOnASmallPanelShowsItsClippedPart) {
  // The panel holds the first rows and columns of what the full panel shows.
  const struct {
    const char* what;
    bool version2;
    std::uint32_t width, height;
  } cases[] = {
      {"240 x 320 doubled", true, 240, 320},
      {"version 1 of 160 x 120, cleared and centred", false, 160, 120},
      {"480 x 640", true, 480, 640},
  };
  // The screen stays at VGA size from SetUp while the second display is QVGA, so the player draws
  // for the large screen onto the small panel.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteMovie("clip.rzm2", MovieHeader(c.version2, c.width, c.height, 10, 1),
                                        BlockPictureRecords(1, c.width, c.height));
    std::vector<std::uint16_t> full;
    {
      FakeDisplay display(kVga);
      CMoviePlayer player;
      ASSERT_EQ(player.Open(path.c_str(), nullptr, 100, 1, 0), 1);
      full = Shown(display, kVga);
    }
    FakeDisplay display(kQvga);
    CMoviePlayer player;
    ASSERT_EQ(player.Open(path.c_str(), nullptr, 100, 1, 0), 1);
    std::size_t wrong = 0;
    for (std::uint32_t row = 0; row < kQvga.rows; ++row) {
      for (std::uint32_t column = 0; column < kQvga.columns; ++column) {
        // Each pixel of the small panel must match the same row and column of the full VGA run,
        // which is read with the VGA row length.
        wrong += display.At(row, column) != full[row * kVga.columns + column];
      }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(display.CanaryDamage(), 0u);
  }
}

// With the real MP3 plug-in the sound track occupies slot 0 while the movie
// plays; every way the movie stops frees the slot.
class MovieSoundSlotTest : public StartMovieTest {
 protected:
  // A 100-frame, 10-frame-a-second movie with a real MP3 track under the same name in the data
  // folder, so StartMovie starts sound on slot 0.
  void SetUp() override {
    StartMovieTest::SetUp();
    HostSetModulePath(NOVEL_BINARY_DIR "/bin/novel_ce5");
    LoadMp3Plugin();
    ASSERT_TRUE(Mp3PluginReady());
    WriteMovie("data.v2/clip.rzm2", MovieHeader(true, 32, 32, 10, 1), BlockPictureRecords(100, 32, 32));
    dir_.WriteFile("data.v2/clip.mp3", ReadFileBytes(NOVEL_TEST_DATA_DIR "/sound/sine22_stereo.mp3"));
  }
  void TearDown() override {
    // The movie is stopped before the mixer is closed and the plug-in freed.
    engine.backBuffer->StopMovie();
    engine.mixer->Close();
    FreeMp3Plugin();
    HostSetModulePath("");
    StartMovieTest::TearDown();
  }
};

TEST_F(MovieSoundSlotTest, StoppingTheMovieStopsItsSound) {
  ASSERT_EQ(engine.StartMovie("clip"), 0);
  EXPECT_NE(engine.mixer->GetChannel(0), nullptr);
  // Stopping the movie empties slot 0.
  EXPECT_EQ(engine.backBuffer->StopMovie(), 1);
  EXPECT_EQ(engine.mixer->GetChannel(0), nullptr);
}

TEST_F(MovieSoundSlotTest, AMovieThatRunsOutOfFramesStopsItsSound) {
  WriteMovie("data.v2/clip.rzm2", MovieHeader(true, 32, 32, 10, 1), BlockPictureRecords(1, 32, 32));
  ASSERT_EQ(engine.StartMovie("clip"), 0);
  EXPECT_NE(engine.mixer->GetChannel(0), nullptr);
  // No device plays the track, so after a second the clock runs the movie.
  HostClockAdvance(1500);
  EXPECT_EQ(engine.backBuffer->PollMovie(), 0);
  EXPECT_FALSE(engine.backBuffer->IsMoviePlaying());
  EXPECT_EQ(engine.mixer->GetChannel(0), nullptr);
}

// Music the script starts on slot 0 while the movie plays takes the slot
// over; neither way the movie ends may cut it.
TEST_F(MovieSoundSlotTest, MusicStartedOnTheSlotSinceOutlivesTheMovie) {
  dir_.WriteFile("data.v2/music.mp3", ReadFileBytes(NOVEL_TEST_DATA_DIR "/sound/sine22_stereo.mp3"));
  const struct {
    const char* how;
    bool skipped;
  } kEndings[] = {{"skipped", true}, {"run out of frames", false}};
  for (const auto& ending : kEndings) {
    SCOPED_TRACE(ending.how);
    WriteMovie("data.v2/clip.rzm2", MovieHeader(true, 32, 32, 10, 1), BlockPictureRecords(1, 32, 32));
    ASSERT_EQ(engine.StartMovie("clip"), 0);
    // Music started on slot 0 after the movie replaces its track there.
    ASSERT_EQ(engine.mixer->Play(0, "music", engine.dataFolder, nullptr, 50, 0, 1, 1, 1), 1);
    // The serial marks which channel holds the slot, so that a later check can tell the music's
    // channel from any other.
    const std::uint32_t music = engine.mixer->GetChannelSerial(0);
    if (ending.skipped) {
      EXPECT_EQ(engine.backBuffer->StopMovie(), 1);
    } else {
      HostClockAdvance(1500);
      EXPECT_EQ(engine.backBuffer->PollMovie(), 0);
    }
    EXPECT_FALSE(engine.backBuffer->IsMoviePlaying());
    EXPECT_NE(music, 0u);
    // The same serial after the movie ends means neither ending stopped or replaced the music.
    EXPECT_EQ(engine.mixer->GetChannelSerial(0), music);
    // Stops the music so that the next case starts with an empty slot.
    engine.mixer->StopChannel(0);
  }
}

}  // namespace
