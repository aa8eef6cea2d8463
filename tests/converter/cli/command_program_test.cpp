// The `reelpack` program as a user runs it: from a folder with a relative
// path, with standard error piped or on a terminal, and stopped by a signal.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/conversion_job_fixtures.h"
#include "tests/support/sanitizer_build.h"

namespace job_test {
namespace {

struct ProgramRun {
  int status = -1;
  std::string out;  // standard output (and, on a terminal, standard error too)
  std::string err;
  long peakKb = 0;  // the program's peak resident memory
};

void ExecReelpack(const std::string& folder, const std::vector<std::string>& args) {
  if (chdir(folder.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  static const std::string program = NOVEL_BINARY_DIR "/bin/reelpack";
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int ExitStatus(pid_t child, long* peakKb = nullptr) {
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (peakKb != nullptr) *peakKb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// Runs the program with both outputs piped. With stopSignal, the signal is
// sent once standard error says the movie is being written; with
// fileSizeLimit, no file the program writes may grow past that many bytes.
ProgramRun RunPiped(const std::string& folder, const std::vector<std::string>& args, int stopSignal = 0,
                    rlim_t fileSizeLimit = 0) {
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    if (fileSizeLimit != 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    ExecReelpack(folder, args);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  ProgramRun run;
  if (stopSignal != 0) {
    char c;
    while (read(errPipe[0], &c, 1) == 1) {
      run.err += c;
      if (run.err.find("writing the movie\n") != std::string::npos) break;
    }
    usleep(200000);
    kill(child, stopSignal);
  }
  run.err += ReadAll(errPipe[0]);
  run.out = ReadAll(outPipe[0]);
  close(outPipe[0]);
  close(errPipe[0]);
  run.status = ExitStatus(child, &run.peakKb);
  return run;
}

// How the terminal looks to the program.
struct TerminalShape {
  unsigned short columns = 80;  // 0: the terminal does not say
  const char* columnsVariable = nullptr;
  int stopSignal = 0;        // sent once the bar has been drawn twice
  rlim_t fileSizeLimit = 0;  // bytes a file may grow to (0: no limit): writes past it fail
};

ProgramRun RunOnTerminal(const std::string& folder, const std::vector<std::string>& args,
                         const TerminalShape& shape = {}) {
  int terminal = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = shape.columns;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    if (shape.fileSizeLimit != 0) {
      const rlimit limit{shape.fileSizeLimit, shape.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (shape.columnsVariable != nullptr) {
      setenv("COLUMNS", shape.columnsVariable, 1);
    } else {
      unsetenv("COLUMNS");
    }
    ExecReelpack(folder, args);
  }
  ProgramRun run;
  if (child < 0) return run;
  bool signalled = false;
  char buffer[4096];
  // Reading ends with EIO once the program has closed its side.
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
    run.out.append(buffer, static_cast<std::size_t>(got));
    const std::size_t firstDraw = run.out.find("\r\x1b[K[");
    if (shape.stopSignal != 0 && !signalled && firstDraw != std::string::npos &&
        run.out.find("\r\x1b[K[", firstDraw + 1) != std::string::npos) {
      kill(child, shape.stopSignal);
      signalled = true;
    }
  }
  close(terminal);
  run.status = ExitStatus(child);
  return run;
}

// The bar's drawings: the text after each "\r\x1b[K" up to the next.
std::vector<std::string> Drawings(const std::string& out) {
  const std::string redraw = "\r\x1b[K";
  std::vector<std::string> drawings;
  for (std::size_t at = out.find(redraw); at != std::string::npos;) {
    const std::size_t next = out.find(redraw, at + 1);
    const std::size_t start = at + redraw.size();
    std::string drawing = out.substr(start, next == std::string::npos ? std::string::npos : next - start);
    drawings.push_back(drawing.substr(0, drawing.find_first_of("\r\n")));
    at = next;
  }
  return drawings;
}

// A 20-second source: long enough that no machine finishes the job before a
// signal; cheap, since only the job's length matters.
std::string LongStream(const ScopedTempDir& dir) {
  return MakeStream(dir.HostPath("long.mpg"), "testsrc2=size=640x480:rate=30", "",
                    "-t 20 -c:v mpeg1video -q:v 2 -f mpeg");
}

using CommandProgram = JobTest;

TEST_F(CommandProgram, PipedOutputHasOneLinePerPhaseAndNoCarriageReturns) {
  ASSERT_FALSE(SoundStream("clip.mpg", 1.0).empty());
  const ProgramRun run = RunPiped(dir_.HostPath(""), {"clip.mpg"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  EXPECT_NE(run.err.find("reelpack: clip.mpg: writing the movie\n"), std::string::npos) << run.err;
  // Relative to the current folder, where the outputs go by default.
  const auto size = [this](const char* name) {
    return std::to_string(std::filesystem::file_size(dir_.HostPath(name)));
  };
  EXPECT_EQ(run.out, "./clip.rzm2  " + size("clip.rzm2") + " bytes\n./clip.mp3  " + size("clip.mp3") + " bytes\n");
}

TEST_F(CommandProgram, OnATerminalTheBarIsRedrawnWithinItsWidthAndEndsWithANewLine) {
  ASSERT_FALSE(FixturePath("vga").empty());
  struct Case {
    TerminalShape shape;
    std::size_t width;
    const char* lastFigures;
  } cases[] = {
      // The movie's rate: every second frame of the 29.97 fps source.
      {{200}, 200, "] 30/30 frames  14.985 fps  avg "},
      {{80}, 80, "] 30/30 frames  avg "},
      // Without a size from the terminal, COLUMNS, else 80.
      {{0, "50"}, 50, "] 30/30 frames  "},
      {{0}, 80, "] 30/30 frames  avg "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const ProgramRun run = RunOnTerminal(dir_.HostPath(""), {"-j", "1", "-o", Out(""), FixturePath("vga")}, c.shape);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> drawings = Drawings(run.out);
    ASSERT_GE(drawings.size(), 2u) << run.out;
    for (const std::string& drawing : drawings) EXPECT_LT(drawing.size(), c.width) << drawing;
    EXPECT_NE(drawings.back().find(c.lastFigures), std::string::npos) << drawings.back();
    EXPECT_EQ(drawings.back().substr(drawings.back().size() - 8), "finished");
    const std::string last = run.out.substr(run.out.rfind("\r\x1b[K"));
    EXPECT_NE(last.find("\n"), std::string::npos);
    EXPECT_NE(last.find("vga.rzm2  "), std::string::npos);
  }
}

// A stopped or failed run's bar must not call it finished before the line
// that says how it ended.
TEST_F(CommandProgram, OnATerminalAnUnfinishedRunsLastLineSaysHowItEnded) {
  ASSERT_FALSE(LongStream(dir_).empty());
  TerminalShape stop;
  stop.stopSignal = SIGINT;
  // The movie outgrows what a file may hold well after the bar is drawn.
  TerminalShape fileLimit;
  fileLimit.fileSizeLimit = 2 << 20;
  const struct {
    const char* ending;
    TerminalShape shape;
    int status;
    const char* said;
  } cases[] = {
      {" stopped", stop, 130, "reelpack: long.mpg: stopped; nothing was written"},
      {" failed", fileLimit, 1, "reelpack: long.mpg: the movie could not be written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    const ProgramRun run = RunOnTerminal(dir_.HostPath(""), {"-j", "1", "--frame-rate", "full", "long.mpg"}, c.shape);
    EXPECT_EQ(run.status, c.status) << run.out;
    const std::vector<std::string> drawings = Drawings(run.out);
    ASSERT_FALSE(drawings.empty()) << run.out;
    const std::string& last = drawings.back();
    const std::string ending = c.ending;
    ASSERT_GE(last.size(), ending.size());
    EXPECT_EQ(last.substr(last.size() - ending.size()), ending) << last;
    EXPECT_EQ(last.find("finished"), std::string::npos) << last;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
}

// A closed terminal (SIGHUP) and a quit (SIGQUIT) stop the run as SIGINT
// and SIGTERM do, with 128 + the signal's number.
TEST_F(CommandProgram, ASignalStopsTheJobAndLeavesNothing) {
  ASSERT_FALSE(LongStream(dir_).empty());
  for (const auto& [signal, status] :
       {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}, std::pair{SIGQUIT, 131}}) {
    SCOPED_TRACE(signal);
    dir_.WriteFile("out/long.rzm2", "an earlier movie");
    const ProgramRun run =
        RunPiped(dir_.HostPath(""), {"-j", "1", "--frame-rate", "full", "-o", "out", "long.mpg"}, signal);
    EXPECT_EQ(run.status, status) << run.err;
    EXPECT_NE(run.err.find("reelpack: long.mpg: stopped; nothing was written\n"), std::string::npos) << run.err;
    EXPECT_EQ(OutNames(), std::vector<std::string>{"long.rzm2"});
    EXPECT_EQ(dir_.ReadFile("out/long.rzm2"), "an earlier movie");
  }
}

// `reelpack IN 2>&1 | head -c 20`: once the reader has gone, what the
// program says is lost, but the conversion ends as it would have, its
// outputs in place and no temporary left.
TEST_F(CommandProgram, APipeThatClosesUnderItsOutputLetsTheRunFinish) {
  ASSERT_FALSE(SoundStream("clip.mpg", 2.0).empty());
  int both[2];
  ASSERT_EQ(pipe(both), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(both[1], STDOUT_FILENO);
    dup2(both[1], STDERR_FILENO);
    close(both[0]);
    ExecReelpack(dir_.HostPath(""), {"-j", "0", "-o", "out", "clip.mpg"});
  }
  close(both[1]);
  char head[20];
  std::size_t got = 0;
  for (ssize_t n; got < sizeof head && (n = read(both[0], head + got, sizeof head - got)) > 0;) got += n;
  close(both[0]);
  EXPECT_EQ(ExitStatus(child), 0);
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"clip.mp3", "clip.rzm2"}));
}

// A stream followed by a terabyte of zeros (a download allocated at its full
// size): no scan of the input could pass over them before the signal, and
// each one stops when asked.
TEST_F(CommandProgram, ASignalStopsTheRunWhileItScansALongRunOfZeros) {
  const std::string input = SoundStream("clip.mpg", 2.0);
  ASSERT_FALSE(input.empty());
  std::error_code sparse;
  std::filesystem::resize_file(input, std::uintmax_t{1} << 40, sparse);
  if (sparse) GTEST_SKIP() << "no sparse file support: " << sparse.message();
  const ProgramRun run = RunPiped(dir_.HostPath(""), {"-o", "out", "clip.mpg"}, SIGINT);
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_NE(run.err.find("reelpack: clip.mpg: stopped; nothing was written\n"), std::string::npos) << run.err;
  EXPECT_TRUE(OutNames().empty());
}

// A file-size limit is a write like any other that fails: said with the
// system's reason, status 1, the earlier movie kept and no temporary left
// (not an end by SIGXFSZ part-way through the temporary file).
TEST_F(CommandProgram, AFileSizeLimitFailsTheWriteAndLeavesTheEarlierMovie) {
  ASSERT_FALSE(LongStream(dir_).empty());
  dir_.WriteFile("out/long.rzm2", "an earlier movie");
  const ProgramRun run =
      RunPiped(dir_.HostPath(""), {"-j", "1", "--frame-rate", "full", "-o", "out", "long.mpg"}, 0, 1 << 20);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(
      run.err.find("reelpack: long.mpg: the movie could not be written: " + Out("long.rzm2") + ": File too large\n"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(OutNames(), std::vector<std::string>{"long.rzm2"});
  EXPECT_EQ(dir_.ReadFile("out/long.rzm2"), "an earlier movie");
}

// Only a regular file is read: a FIFO would block the open, a device read
// for ever. Either is refused before it is opened, with the reason.
TEST_F(CommandProgram, AnInputThatIsNotARegularFileIsRefused) {
  std::filesystem::create_symlink("/dev/null", dir_.HostPath("null.mpg"));
  std::filesystem::create_symlink("/dev/zero", dir_.HostPath("zero.mpg"));
  ASSERT_EQ(mkfifo(dir_.HostPath("fifo.mpg").c_str(), 0644), 0);
  for (const char* input : {"null.mpg", "zero.mpg", "fifo.mpg"}) {
    SCOPED_TRACE(input);
    const ProgramRun run = RunPiped(dir_.HostPath(""), {"-o", "out", input});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(std::string("reelpack: ") + input + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Not a regular file\n"), std::string::npos) << run.err;
    EXPECT_TRUE(OutNames().empty());
  }
}

// A source of `seconds` of sound (44.1 kHz stereo Layer II) beside two
// seconds of small pictures: the sound pass is nearly the whole job.
std::string LongSoundStream(const ScopedTempDir& dir, const std::string& name, int seconds) {
  return MakeStream(dir.HostPath(name), "testsrc2=size=64x48:rate=25:duration=2",
                    "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds),
                    "-c:v mpeg1video -c:a mp2 -ac 2 -b:a 192k -f mpeg");
}

// The sound pass holds pieces of the track, never the whole of it: ten times
// the sound needs about the same memory, with either encoder, made after the
// movie or beside it.
TEST_F(CommandProgram, PeakMemoryDoesNotGrowWithTheSoundsLength) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "a sanitizer's allocator keeps freed memory: the optimised build measures this";
  ASSERT_FALSE(LongSoundStream(dir_, "short.mpg", 30).empty());
  ASSERT_FALSE(LongSoundStream(dir_, "long.mpg", 300).empty());
  // The decoded sound alone is 176 KB a second: 48 MB more for the long one.
  constexpr long kMarginKb = 12 * 1024;
  for (const auto& [encoder, threads] : {std::pair{"mp3", "1"}, std::pair{"ogg", "2"}}) {
    SCOPED_TRACE(std::string(encoder) + ", threads " + threads);
    long peakKb[2] = {};
    for (int i = 0; i < 2; ++i) {
      const char* input = i == 0 ? "short.mpg" : "long.mpg";
      const ProgramRun run =
          RunPiped(dir_.HostPath(""), {"-q", "-j", threads, "--encoder", encoder, "-o", "out", input});
      ASSERT_EQ(run.status, 0) << run.err;
      peakKb[i] = run.peakKb;
    }
    EXPECT_LT(peakKb[1] - peakKb[0], kMarginKb) << peakKb[0] << " KB for 30 s, " << peakKb[1] << " KB for 300 s";
  }
}

// A folder with an output's name is the user's: refused before anything is
// written, never moved aside as an earlier track.
TEST_F(CommandProgram, AFolderWithAnOutputsNameIsRefusedAndLeftAlone) {
  ASSERT_FALSE(SoundStream("clip.mpg", 1.0).empty());
  for (const char* name : {"clip.mp3", "clip.ogg", "clip.rzm2"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(dir_.HostPath("out"));
    dir_.WriteFile(std::string("out/") + name + "/kept.txt", "the user's");
    const ProgramRun run = RunPiped(dir_.HostPath(""), {"-o", "out", "clip.mpg"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(
        run.err.find("reelpack: clip.mpg: a folder has the output's name: " + Out(name) + "; nothing was written\n"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(OutNames(), std::vector<std::string>{name});
    EXPECT_EQ(dir_.ReadFile(std::string("out/") + name + "/kept.txt"), "the user's");
  }
}

}  // namespace
}  // namespace job_test
