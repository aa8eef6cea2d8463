#include "game/stores/system_data.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/file_write_queue.h"
#include "host/base/call_log.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian words and NUL-terminated names, as written by hand.
struct ImageText {
  Bytes bytes;
  ImageText& Word(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  ImageText& Name(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return *this;
  }
};

// The file as the next start-up finds it: 1 when the queued write ended well.
int WriteNow(const char* path, const ScriptVariables& variables, const CSeenStores& stores) {
  WriteSystemDataFile(path, variables, stores);
  return FileWriteQueue().Finish() == 0 ? 1 : 0;
}

class SystemDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    variables.Set("g_cleared", 5);
    variables.Set("local", 9);
    variables.Set("g_route", -1);
    stores.AddSeenName(kSeenPictures, "bg01");
    stores.AddSeenName(kSeenScripts, "main.txt");
    stores.AddSeenName(kSeenPictures, "chr_a");
    stores.AddReadMark("main.txt", 120);
    stores.AddReadMark("sub.txt", 8);
    stores.AddReadMark("main.txt", 300);
  }
  void TearDown() override { HostClearFailures(); }

  static std::string State(const ScriptVariables& v, const CSeenStores& s) {
    const Bytes image = BuildSystemData(v, s);
    return std::string(image.begin(), image.end());
  }

  ScriptVariables variables;
  CSeenStores stores;
  ScopedTempDir dir{"novel_system_data_"};
};

TEST_F(SystemDataTest, TheImageIsByteExact) {
  ImageText expected;
  expected.bytes = {'S', 'T', 'S', '0'};
  expected.Word(2).Name("g_cleared").Word(5).Name("g_route").Word(0xFFFFFFFF);
  expected.Word(2).Word(11).Name("bg01").Name("chr_a");
  expected.Word(1).Word(9).Name("main.txt");
  expected.Word(2).Word(9 + 4 + 8 + 8 + 4 + 4);
  expected.Name("main.txt").Word(2).Word(120).Word(300);
  expected.Name("sub.txt").Word(1).Word(8);
  EXPECT_EQ(BuildSystemData(variables, stores), expected.bytes);

  const Bytes empty = BuildSystemData(ScriptVariables(), CSeenStores());
  EXPECT_EQ(empty, (ImageText{{'S', 'T', 'S', '0'}}.Word(0).Word(0).Word(0).Word(0).Word(0).Word(0).Word(0).bytes));
}

TEST_F(SystemDataTest, WrittenThenReadBackGivesTheSameState) {
  const std::string path = dir.EnginePath("system.dat");
  ASSERT_EQ(WriteNow(path.c_str(), variables, stores), 1);
  EXPECT_EQ(dir.ReadFile("system.dat").value_or(""), State(variables, stores));

  ScriptVariables readVariables;
  readVariables.Set("g_stale", 1);
  readVariables.Set("local", 4);
  CSeenStores readStores;
  readStores.AddSeenName(kSeenPictures, "stale");
  readStores.AddReadMark("stale.txt", 1);
  ASSERT_EQ(ReadSystemDataFile(path.c_str(), readVariables, readStores), SystemDataRead::Whole);
  EXPECT_EQ(State(readVariables, readStores), State(variables, stores));
  EXPECT_EQ(readVariables.Get("g_stale"), 0);
  EXPECT_EQ(readVariables.Get("local"), 4);
  EXPECT_EQ(readStores.HasReadMark("main.txt", 300), 1);
  // The read lists take new names after the restored ones.
  EXPECT_EQ(readStores.AddSeenName(kSeenPictures, "bg02"), 1);
  EXPECT_STREQ(readStores.SeenName(kSeenPictures, 2), "bg02");
}

TEST_F(SystemDataTest, ATornWriteLeavesTheOldFile) {
  const std::string path = dir.EnginePath("system.dat");
  ASSERT_EQ(WriteNow(path.c_str(), variables, stores), 1);
  const std::string before = dir.ReadFile("system.dat").value_or("");
  stores.AddSeenName(kSeenPictures, "bg_new");
  variables.Set("g_cleared", 6);
  HostFailWritesAfter(20);
  testing::internal::CaptureStderr();
  EXPECT_EQ(WriteNow(path.c_str(), variables, stores), 0);
  const std::string messages = testing::internal::GetCapturedStderr();
  HostClearFailures();
  EXPECT_EQ(dir.ReadFile("system.dat").value_or(""), before);
  EXPECT_FALSE(dir.ReadFile("system.dat.tmp").has_value());
  // Said once, naming the file as the file system does, the step and the
  // reason, as a failed save is.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
  EXPECT_NE(messages.find(dir.HostPath("system.dat") +
                          " could not be written (writing the temporary file failed: No space left on device)"),
            std::string::npos)
      << messages;

  ScriptVariables readVariables;
  CSeenStores readStores;
  ASSERT_EQ(ReadSystemDataFile(path.c_str(), readVariables, readStores), SystemDataRead::Whole);
  EXPECT_EQ(readVariables.Get("g_cleared"), 5);
  EXPECT_EQ(readStores.SeenCount(kSeenPictures), 2u);

  // Once there is room again, the next write puts everything down.
  ASSERT_EQ(WriteNow(path.c_str(), variables, stores), 1);
  ASSERT_EQ(ReadSystemDataFile(path.c_str(), readVariables, readStores), SystemDataRead::Whole);
  EXPECT_EQ(readVariables.Get("g_cleared"), 6);
  EXPECT_EQ(readStores.SeenCount(kSeenPictures), 3u);
}

TEST_F(SystemDataTest, AMissingShortOrBadImageChangesNothing) {
  const std::string before = State(variables, stores);
  EXPECT_EQ(ReadSystemDataFile(dir.EnginePath("none.dat").c_str(), variables, stores), SystemDataRead::Missing);
  const Bytes image = BuildSystemData(variables, stores);
  for (std::size_t size = 0; size < image.size(); ++size) {
    EXPECT_EQ(ApplySystemData(image.data(), size, variables, stores), 0) << size;
  }
  // A count far beyond what the file can hold.
  Bytes huge = image;
  huge[4] = 0xFF;
  huge[7] = 0x7F;
  EXPECT_EQ(ApplySystemData(huge.data(), huge.size(), variables, stores), 0);
  EXPECT_EQ(State(variables, stores), before);
}

TEST_F(SystemDataTest, ADamagedFileIsKeptBesideAndTheNextWriteReplacesOnlyTheFile) {
  const std::string path = dir.EnginePath("system.dat");
  ASSERT_EQ(WriteNow(path.c_str(), variables, stores), 1);
  std::string damaged = dir.ReadFile("system.dat").value_or("");
  damaged.resize(damaged.size() - 3);
  dir.WriteFile("system.dat", damaged);

  ScriptVariables readVariables;
  CSeenStores readStores;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadSystemDataFile(path.c_str(), readVariables, readStores), SystemDataRead::Damaged);
  testing::internal::GetCapturedStderr();
  // Only the last read-mark set was cut.
  EXPECT_EQ(readVariables.Get("g_cleared"), 5);
  EXPECT_EQ(readStores.HasReadMark("sub.txt", 8), 0);
  EXPECT_EQ(dir.ReadFile("system.dat.bad").value_or(""), damaged);
  ASSERT_EQ(WriteNow(path.c_str(), readVariables, readStores), 1);
  EXPECT_EQ(dir.ReadFile("system.dat.bad").value_or(""), damaged);
}

TEST_F(SystemDataTest, AStoredSetKeepsNoMorePositionsThanASetHolds) {
  // The last set of a full pool, so nothing follows it in memory.
  ImageText image;
  image.bytes = {'S', 'T', 'S', '0'};
  image.Word(0).Word(0).Word(0).Word(0).Word(0);
  image.Word(kReadMarkSetCount).Word(0);
  for (std::uint32_t s = 0; s + 1 < kReadMarkSetCount; ++s) image.Name("s" + std::to_string(s)).Word(1).Word(s);
  image.Name("long.txt").Word(kReadMarkPositions + 6);
  for (std::uint32_t p = 0; p < kReadMarkPositions + 6; ++p) image.Word(p);
  ASSERT_EQ(ApplySystemData(image.bytes.data(), image.bytes.size(), variables, stores), 1);
  const ReadMarkSet* last = stores.ReadMarkSetAt(kReadMarkSetCount - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->count, kReadMarkPositions);
  EXPECT_EQ(stores.HasReadMark("long.txt", kReadMarkPositions - 1), 1);
  EXPECT_EQ(stores.HasReadMark("long.txt", kReadMarkPositions), 0);
}

TEST_F(SystemDataTest, FullStoresRoundTripWhole) {
  CSeenStores full;
  for (std::uint32_t i = 0; i < kSeenEntryCount; ++i) {
    full.AddSeenName(static_cast<int>(i % 2), (std::string(30, 'n') + std::to_string(i)).c_str());
  }
  // Whole sets at once: marking a quarter of a million positions one by one
  // takes minutes under the sanitizers.
  std::vector<std::uint32_t> positions(kReadMarkPositions);
  for (std::uint32_t s = 0; s < kReadMarkSetCount; ++s) {
    const std::string script = "script" + std::to_string(s) + ".txt";
    for (std::uint32_t p = 0; p < kReadMarkPositions; ++p) positions[p] = p * 16 + s;
    ASSERT_NE(full.RestoreReadMarkSet(script.c_str(), positions.data(), kReadMarkPositions), nullptr);
  }
  const std::string path = dir.EnginePath("system.dat");
  ASSERT_EQ(WriteNow(path.c_str(), ScriptVariables(), full), 1);
  ScriptVariables readVariables;
  CSeenStores readStores;
  ASSERT_EQ(ReadSystemDataFile(path.c_str(), readVariables, readStores), SystemDataRead::Whole);
  EXPECT_EQ(State(readVariables, readStores), State(ScriptVariables(), full));
  EXPECT_EQ(readStores.HasReadMark("script255.txt", 1023 * 16 + 255), 1);
}

// Every kind of damage a card or a torn write leaves: what reads whole before
// the damage is taken, the rest is said as lost, and the original is kept
// beside, byte for byte, before anything can write over it.
TEST_F(SystemDataTest, ADamagedFileKeepsWhatReadsWholeAndIsSaid) {
  const Bytes image = BuildSystemData(variables, stores);
  Bytes cut(image.begin(), image.end() - 4);
  Bytes forgedGlobals = image;
  forgedGlobals[4] = 3;  // three globals where two are stored
  Bytes forgedPictures = image;
  forgedPictures[4 + 4 + 10 + 4 + 8 + 4] = 1;  // one picture name where two are stored
  struct Case {
    const char* what;
    Bytes bytes;
    std::int32_t cleared;  // g_cleared as read
    std::uint32_t pictures, scripts;
    int subMarked;  // the second read-mark set's position
    const char* said;
  };
  const Case cases[] = {
      {"empty", {}, 0, 0, 0, 0, "system.dat is empty; the damaged file is kept as"},
      {"zeros of 100 bytes", Bytes(100, 0), 0, 0, 0, 0, "does not begin with \"STS0\"; nothing in it is used"},
      {"zeros of 4,096 bytes", Bytes(4096, 0), 0, 0, 0, 0, "does not begin with \"STS0\""},
      {"cut by 4 bytes", cut, 5, 2, 1, 0,
       "kept the global variables, the pictures seen, the scripts seen and 1 of 2 read-mark sets; lost the other "
       "read-mark sets"},
      {"a forged globals count", forgedGlobals, 0, 0, 0, 0,
       "kept nothing; lost the global variables, the pictures seen, the scripts seen and the read marks"},
      {"a forged pictures count", forgedPictures, 5, 0, 0, 0,
       "kept the global variables; lost the pictures seen, the scripts seen and the read marks"},
  };
  const std::string path = dir.EnginePath("system.dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.HostPath("system.dat.bad"));
    dir.WriteFile("system.dat", c.bytes);
    ScriptVariables readVariables;
    CSeenStores readStores;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadSystemDataFile(path.c_str(), readVariables, readStores), SystemDataRead::Damaged);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.find(dir.HostPath("system.dat")), 0u) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("kept as " + dir.HostPath("system.dat.bad") + "\n"), std::string::npos) << said;
    EXPECT_EQ(readVariables.Get("g_cleared"), c.cleared);
    EXPECT_EQ(readStores.SeenCount(kSeenPictures), c.pictures);
    EXPECT_EQ(readStores.SeenCount(kSeenScripts), c.scripts);
    EXPECT_EQ(readStores.HasReadMark("main.txt", 300), c.cleared != 0 && c.pictures != 0 ? 1 : 0);
    EXPECT_EQ(readStores.HasReadMark("sub.txt", 8), c.subMarked);
    EXPECT_EQ(dir.ReadFile("system.dat.bad").value_or("-"), std::string(c.bytes.begin(), c.bytes.end()));
  }
}

// A file that is there but cannot be read: its bytes cannot be kept beside,
// so it is said with the system's reason and nothing is taken or copied.
TEST_F(SystemDataTest, AFileThatCannotBeReadIsSaidWithTheReason) {
  const std::string path = dir.EnginePath("system.dat");
  int fifoEnd = -1;
  struct Case {
    const char* what;
    std::function<void()> hide;
    const char* reason;
  };
  const Case cases[] = {
      {"a symlink loop", [&] { std::filesystem::create_symlink("system.dat", dir.HostPath("system.dat")); },
       "(Too many levels of symbolic links)"},
      {"a read error",
       [&] {
         ASSERT_EQ(WriteNow(path.c_str(), variables, stores), 1);
         HostFailCall("ReadFile");
       },
       "(Input/output error)"},
      {"no permission",
       [&] {
         ASSERT_EQ(WriteNow(path.c_str(), variables, stores), 1);
         HostFailCall("CreateFileW");
       },
       "(Permission denied)"},
      {"a folder", [&] { std::filesystem::create_directory(dir.HostPath("system.dat")); }, "(Is a directory)"},
      // Its other end is held, so an open that let it through would not hang.
      {"a FIFO",
       [&] {
         ASSERT_EQ(mkfifo(dir.HostPath("system.dat").c_str(), 0644), 0);
         fifoEnd = open(dir.HostPath("system.dat").c_str(), O_RDWR | O_NONBLOCK);
       },
       "(Not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.HostPath("system.dat"));
    c.hide();
    ScriptVariables readVariables;
    CSeenStores readStores;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadSystemDataFile(path.c_str(), readVariables, readStores), SystemDataRead::LeftAlone);
    const std::string said = testing::internal::GetCapturedStderr();
    HostClearFailures();
    EXPECT_EQ(said, dir.HostPath("system.dat") + " cannot be read " + c.reason +
                        "; it is left as it is, and this run's progress will not be kept\n");
    EXPECT_TRUE(readVariables.Globals().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.HostPath("system.dat.bad")));
  }
  if (fifoEnd >= 0) close(fifoEnd);
}

// Each damaged start keeps its file under a name of its own, so a second one
// never replaces the first copy, which may be the only record of a player's
// progress. Past the last name the oldest copy goes, and that is said.
TEST_F(SystemDataTest, EachDamagedFileIsKeptUnderItsOwnName) {
  const std::string path = dir.EnginePath("system.dat");
  const auto damaged = [](int start) { return "damaged start " + std::to_string(start); };
  const auto copyName = [](int copy) { return "system.dat.bad" + (copy > 1 ? std::to_string(copy) : ""); };
  for (int start = 1; start <= kDamagedCopies + 2; ++start) {
    SCOPED_TRACE(start);
    dir.WriteFile("system.dat", damaged(start));
    ScriptVariables readVariables;
    CSeenStores readStores;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadSystemDataFile(path.c_str(), readVariables, readStores), SystemDataRead::Damaged);
    const std::string said = testing::internal::GetCapturedStderr();
    const int newest = std::min(start, kDamagedCopies);
    const std::string kept = "kept as " + dir.HostPath(copyName(newest));
    const std::string dropped =
        "; the oldest damaged copy, " + dir.HostPath(copyName(1)) + ", was dropped to make room";
    EXPECT_NE(said.find(start > kDamagedCopies ? kept + dropped + "\n" : kept + "\n"), std::string::npos) << said;
    // The copies hold the newest damaged files, oldest first.
    const int oldest = start - newest + 1;
    for (int copy = 1; copy <= newest; ++copy) {
      EXPECT_EQ(dir.ReadFile(copyName(copy)).value_or("-"), damaged(oldest + copy - 1)) << copy;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.HostPath(copyName(kDamagedCopies + 1))));
}

// A "system.dat" that is a link to a file elsewhere (on a card, say) is
// written where the link leads: the link stays, the file it leads to takes
// the progress, and no temporary file is left on either side.
TEST_F(SystemDataTest, ALinkedFileIsWrittenWhereTheLinkLeads) {
  const std::string path = dir.EnginePath("system.dat");
  for (const bool chain : {false, true}) {
    SCOPED_TRACE(chain ? "a relative link to a link" : "a link to another folder");
    ScopedTempDir elsewhere{"novel_system_data_elsewhere_"};
    const std::string real = elsewhere.WriteFile("progress.dat", "the old progress");
    std::filesystem::remove(dir.HostPath("system.dat"));
    std::filesystem::remove(dir.HostPath("hop"));
    if (chain) {
      std::filesystem::create_symlink(real, dir.HostPath("hop"));
      std::filesystem::create_symlink("hop", dir.HostPath("system.dat"));
    } else {
      std::filesystem::create_symlink(real, dir.HostPath("system.dat"));
    }
    ASSERT_EQ(WriteNow(path.c_str(), variables, stores), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.HostPath("system.dat")));
    EXPECT_EQ(elsewhere.ReadFile("progress.dat").value_or("-"), State(variables, stores));
    ScriptVariables readVariables;
    CSeenStores readStores;
    EXPECT_EQ(ReadSystemDataFile(path.c_str(), readVariables, readStores), SystemDataRead::Whole);
    EXPECT_EQ(State(readVariables, readStores), State(variables, stores));
    for (const std::string& folder : {dir.Path(), elsewhere.Path()}) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
      }
    }
  }
}

// A copy's name held by what is not a file (a folder a player made, a FIFO)
// is no copy: the rotation moves only the copies, past it, and leaves it
// where it is; with every name so held the file stays as it is, and that is
// said.
TEST_F(SystemDataTest, TheCopiesPassOverWhatIsNotAFile) {
  static_assert(kDamagedCopies == 9);
  const std::string path = dir.EnginePath("system.dat");
  const auto copyName = [](int copy) { return "system.dat.bad" + (copy > 1 ? std::to_string(copy) : ""); };
  const auto copyText = [](int copy) { return "damaged start " + std::to_string(copy); };
  for (int copy = 1; copy <= kDamagedCopies; ++copy) {
    if (copy == 2) {
      dir.WriteFile(copyName(copy) + "/notes.txt", "mine");
    } else if (copy == 5) {
      ASSERT_EQ(mkfifo(dir.HostPath(copyName(copy)).c_str(), 0644), 0);
    } else {
      dir.WriteFile(copyName(copy), copyText(copy));
    }
  }
  dir.WriteFile("system.dat", "damaged start 10");
  ScriptVariables readVariables;
  CSeenStores readStores;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadSystemDataFile(path.c_str(), readVariables, readStores), SystemDataRead::Damaged);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("kept as " + dir.HostPath(copyName(9)) + "; the oldest damaged copy, " +
                      dir.HostPath(copyName(1)) + ", was dropped to make room\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(dir.ReadFile(copyName(2) + "/notes.txt").value_or("-"), "mine");
  EXPECT_TRUE(std::filesystem::is_fifo(dir.HostPath(copyName(5))));
  const std::pair<int, int> heldFrom[] = {{1, 3}, {3, 4}, {4, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}};
  for (const auto& [copy, start] : heldFrom) {
    EXPECT_EQ(dir.ReadFile(copyName(copy)).value_or("-"), copyText(start)) << copy;
  }

  for (int copy = 1; copy <= kDamagedCopies; ++copy) {
    std::filesystem::remove_all(dir.HostPath(copyName(copy)));
    std::filesystem::create_directory(dir.HostPath(copyName(copy)));
  }
  dir.WriteFile("system.dat", "damaged start 11");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadSystemDataFile(path.c_str(), readVariables, readStores), SystemDataRead::LeftAlone);
  said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("it could not be kept beside (every name for a copy is taken by something that is not a file)"),
            std::string::npos)
      << said;
  EXPECT_EQ(dir.ReadFile("system.dat").value_or("-"), "damaged start 11");
  for (int copy = 1; copy <= kDamagedCopies; ++copy) {
    EXPECT_TRUE(std::filesystem::is_directory(dir.HostPath(copyName(copy)))) << copy;
  }
}

}  // namespace
