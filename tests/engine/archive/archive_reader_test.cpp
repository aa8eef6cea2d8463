/*
 * Exercises CArchiveReader on MLZ archives built in memory by BuildMlzArchive in versions '2' and
 * '3', or written by the mlz_pack program, all placed in a per-test temporary directory. The tests
 * check entry bytes, case-insensitive lookups, ReadEntryInto's use of a caller buffer, and the
 * per-path directory cache that the fixture's reader_ keeps between calls. They also check that
 * damaged, truncated or unreadable files are refused without oversized allocations. Several tests
 * make a fresh CArchiveReader per case so no cached directory carries over. Host hooks cap
 * allocation sizes or fail a named system call, and stderr is captured where the reader's single
 * report line is checked.
 */
#include "engine/archive/archive_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "host/base/call_log.h"
#include "host/memory/memory_api.h"
#include "tests/support/temp_dir_test.h"
#include "tools/mlz_pack/mlz_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A block from the reader, freed with LocalFree as callers do.
struct Block {
  // Owns the reader's result; the destructor hands it to LocalFree.
  void* data = nullptr;
  std::uint32_t size = 0;
  ~Block() { LocalFree(data); }
  Bytes bytes() const {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return Bytes(p, p + size);
  }
};

class ArchiveReaderTest : public TempDirTest {
 protected:
  Block Read(const std::string& path, const char* name) {
    Block block;
    // ReadEntry writes the entry's length through the pointer and returns null when the entry
    // cannot be read.
    block.data = reader_.ReadEntry(path.c_str(), name, &block.size);
    return block;
  }

  // Shared by each test's calls, so its directory cache lasts for the whole test.
  CArchiveReader reader_;
};

Bytes TextOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Several MB of script-like text and picture-like pixels with noise.
Bytes LargeData() {
  std::mt19937 random(3);
  Bytes data;
  const std::string line = "<ChrSet name=\"chara01\" pos=2>\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\r\n";
  while (data.size() < 2'000'000) data.insert(data.end(), line.begin(), line.end());
  // Then 1.5 million bytes whose value steps every 300 bytes, with the two low bits jittered: i =
  // 600 gives 2 XOR 0, 1 or 2.
  for (int i = 0; i < 1'500'000; ++i) data.push_back(static_cast<std::uint8_t>((i / 300) ^ (random() % 3)));
  return data;
}

TEST_F(ArchiveReaderTest, RoundTripsStoredAndPackedEntriesOfBothVersions) {
  const Bytes large = LargeData();
  // Text and the multi-megabyte data appear in both packed and stored form, along with empty
  // entries; the third field chooses packing.
  const std::vector<MlzEntrySource> entries = {
      {"main.txt", TextOf("[start]\r\n<BgSet name=bg01>\r\nhello hello hello\r\n"), true},
      {"voice01.ogg", TextOf("OggS not really"), false},
      {"empty_packed.txt", {}, true},
      {"empty_stored.txt", {}, false},
      {"large_packed.rbp", large, true},
      {"large_stored.rbp", large, false},
  };
  // The same entries are written once per archive version and read back by exact size and bytes.
  for (char version : {'2', '3'}) {
    const std::string path = dir_.WriteFile(std::string("arc") + version + ".mlz", BuildMlzArchive(entries, version));
    for (const MlzEntrySource& entry : entries) {
      const Block block = Read(path, entry.name.c_str());
      ASSERT_NE(nullptr, block.data) << entry.name;
      EXPECT_EQ(entry.data.size(), block.size) << entry.name;
      EXPECT_TRUE(entry.data == block.bytes()) << entry.name;
    }
    // Lookups ignore letter case, but a prefix of a name is not a match.
    EXPECT_EQ(1, reader_.HasEntry(path.c_str(), "MAIN.TXT"));
    EXPECT_EQ(1, reader_.HasEntry(path.c_str(), "Voice01.OGG"));
    EXPECT_EQ(0, reader_.HasEntry(path.c_str(), "main.tx"));
    EXPECT_EQ(0, reader_.HasEntry(path.c_str(), "missing.txt"));
    EXPECT_EQ(nullptr, Read(path, "missing.txt").data);
    EXPECT_EQ(TextOf("OggS not really"), Read(path, "VOICE01.ogg").bytes());
  }
}

TEST_F(ArchiveReaderTest, FirstOfTwoNamesEqualButForCaseWins) {
  const std::string path = dir_.WriteFile(
      "a.mlz", BuildMlzArchive({{"Name.txt", TextOf("first"), false}, {"NAME.TXT", TextOf("second"), false}}, '2'));
  // Names equal but for case resolve to the earlier entry.
  EXPECT_EQ(TextOf("first"), Read(path, "name.txt").bytes());
}

TEST_F(ArchiveReaderTest, ReadEntryIntoUsesTheCallersBufferOnlyForStoredEntriesThatFit) {
  const std::string path = dir_.WriteFile(
      "a.mlz",
      BuildMlzArchive({{"stored", TextOf("0123456789"), false}, {"packed", TextOf("abcabcabcabc"), true}}, '3'));
  struct Case {
    const char* name;
    std::uint32_t bufferSize;
    int expectedFlag;
    std::string expected;
  };
  // A stored entry goes into the caller's buffer when it fits exactly or with room (10 and 64
  // bytes for 10 bytes of data). With 9 bytes, and for any packed entry, the reader allocates
  // instead and reports flag 0.
  const Case cases[] = {
      {"stored", 10, 1, "0123456789"},
      {"stored", 64, 1, "0123456789"},
      {"stored", 9, 0, "0123456789"},
      {"packed", 64, 0, "abcabcabcabc"},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(c.bufferSize);
    std::uint32_t size = 0;
    int flag = -1;
    void* result = reader_.ReadEntryInto(path.c_str(), c.name, &size, buffer.data(), c.bufferSize, &flag);
    ASSERT_NE(nullptr, result) << c.name << " " << c.bufferSize;
    EXPECT_EQ(c.expectedFlag, flag) << c.name << " " << c.bufferSize;
    EXPECT_EQ(c.expectedFlag == 1, result == buffer.data());
    EXPECT_EQ(c.expected, std::string(static_cast<char*>(result), size));
    // Only a block the reader allocated is freed; the caller's buffer belongs to the vector.
    if (result != buffer.data()) LocalFree(result);
  }
  int flag = -1;
  // A missing entry returns null and sets the flag to 0, even with null size and buffer pointers.
  EXPECT_EQ(nullptr, reader_.ReadEntryInto(path.c_str(), "none", nullptr, nullptr, 0, &flag));
  EXPECT_EQ(0, flag);
}

TEST_F(ArchiveReaderTest, BadHeaderFailsAndKeepsThePreviousDirectory) {
  const std::string good = dir_.WriteFile("good.mlz", BuildMlzArchive({{"main.txt", TextOf("x"), false}}, '2'));
  Bytes wrongMagic = BuildMlzArchive({{"main.txt", TextOf("x"), false}}, '2');
  // Byte 3 is the version character of the magic, as in RLZ2, so '4' gives an unknown version.
  wrongMagic[3] = '4';
  const std::string bad = dir_.WriteFile("bad.mlz", wrongMagic);
  const std::string empty = dir_.WriteFile("empty.mlz", BuildMlzArchive({}, '3'));
  // Holds only the four magic bytes, with no count or directory.
  const std::string tiny = dir_.WriteFile("tiny.mlz", TextOf("RLZ2"));

  ASSERT_EQ(1, reader_.HasEntry(good.c_str(), "main.txt"));
  std::filesystem::remove(good);  // from here on only the cached directory knows the name
  // Failed loads of other paths must leave the cached directory for good in place.
  for (const std::string& path : {bad, tiny, dir_.HostPath("missing.mlz")}) {
    EXPECT_EQ(0, reader_.HasEntry(path.c_str(), "main.txt")) << path;
    EXPECT_EQ(1, reader_.HasEntry(good.c_str(), "main.txt")) << path;
  }
  // An archive with no entries yields no directory at all.
  EXPECT_EQ(nullptr, reader_.LoadIndex(empty.c_str(), 0));
  EXPECT_EQ(0, reader_.HasEntry(empty.c_str(), "main.txt"));
  // A null path or a null name fails.
  EXPECT_EQ(nullptr, reader_.ReadEntry(nullptr, "main.txt", nullptr));
  EXPECT_EQ(nullptr, reader_.ReadEntry(empty.c_str(), nullptr, nullptr));
}

TEST_F(ArchiveReaderTest, TheDirectoryIsReadOncePerPath) {
  const std::string path = dir_.WriteFile("a.mlz", BuildMlzArchive({{"one", TextOf("1"), false}}, '2'));
  // A second argument of 0 accepts a cached directory. Passing 1, below, rereads the file, which
  // is how the rewritten entry becomes visible.
  const std::vector<RlzIndexEntry>* first = reader_.LoadIndex(path.c_str(), 0);
  ASSERT_NE(nullptr, first);
  dir_.WriteFile("a.mlz", BuildMlzArchive({{"two", TextOf("2"), false}}, '2'));
  std::string upper = path;
  // Replaces the last five characters, a.mlz, with A.MLZ; the cache hit shows paths are matched
  // without regard to case.
  upper.replace(upper.size() - 5, 5, "A.MLZ");
  EXPECT_EQ(1, reader_.HasEntry(upper.c_str(), "one"));  // same path, other case: the cache
  ASSERT_NE(nullptr, reader_.LoadIndex(path.c_str(), 1));
  EXPECT_EQ(1, reader_.HasEntry(path.c_str(), "two"));
  EXPECT_EQ(0, reader_.HasEntry(path.c_str(), "one"));
}

// Damaged copies of a good archive; every read must fail cleanly (the
// sanitizer build checks that nothing outside the blocks is touched).
TEST_F(ArchiveReaderTest, DamagedArchivesFailCleanly) {
  Bytes text;
  // Builds 400 bytes, each letter of abcdefgh raised by i / 64, so i = 70 gives 'g' + 1.
  for (int i = 0; i < 400; ++i) text.push_back(static_cast<std::uint8_t>("abcdefgh"[i % 8] + i / 64));
  const Bytes good = BuildMlzArchive({{"stored.txt", text, false}, {"packed.txt", text, true}}, '2');
  // Offsets of the first and second directory entries. Within an entry, the cases treat +32 as the
  // packed size, +36 as the unpacked size and +44 as the data offset; the header's count is at
  // byte 4.
  constexpr std::size_t kFirst = kRlzHeaderSize;
  constexpr std::size_t kSecond = kRlzHeaderSize + kRlzEntrySize;
  auto store32 = [](Bytes& bytes, std::size_t at, std::uint32_t value) { WriteLe32(bytes.data() + at, value); };
  auto load32 = [](const Bytes& bytes, std::size_t at) { return ReadLe32(bytes.data() + at); };
  // The packed entry's data ends the file, so erasing packedSize + 1 bytes below cuts one byte
  // into the stored entry's data.
  const std::uint32_t packedSize = load32(good, kSecond + 32);

  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* name;
  };
  const Case cases[] = {
      {"cut inside the header", [](Bytes& b) { b.resize(10); }, "stored.txt"},
      {"cut inside the directory", [](Bytes& b) { b.resize(kSecond + 20); }, "stored.txt"},
      {"cut inside stored data", [&](Bytes& b) { b.erase(b.end() - packedSize - 1, b.end()); }, "stored.txt"},
      {"cut inside packed data", [](Bytes& b) { b.pop_back(); }, "packed.txt"},
      {"huge count", [&](Bytes& b) { store32(b, 4, 0xFFFFFFFFu); }, "stored.txt"},
      {"count one past the directory", [&](Bytes& b) { store32(b, 4, 20); }, "stored.txt"},
      {"offset past the end", [&](Bytes& b) { store32(b, kFirst + 44, 0xFFFFFF00u); }, "stored.txt"},
      {"packed size past the end", [&](Bytes& b) { store32(b, kSecond + 32, 0x7FFFFFFFu); }, "packed.txt"},
      {"stored sizes that differ", [&](Bytes& b) { store32(b, kFirst + 36, 4000); }, "stored.txt"},
      {"packed data short of its size", [&](Bytes& b) { store32(b, kSecond + 36, 401); }, "packed.txt"},
      {"unpacked size beyond any expansion", [&](Bytes& b) { store32(b, kSecond + 36, 0xFFFFFFF0u); }, "packed.txt"},
      {"stored sizes of 4 GiB", [&](Bytes& b) { store32(b, kFirst + 32, ~0u), store32(b, kFirst + 36, ~0u); },
       "stored.txt"},
      {"packed sizes of 4 GiB", [&](Bytes& b) { store32(b, kSecond + 32, ~0u), store32(b, kSecond + 36, ~0u); },
       "packed.txt"},
  };
  // As on the device: no block of the heap may pass 256 MiB, and a damaged
  // directory must not even ask for one.
  HostLimitAllocations(256u << 20);
  // Each case uses a fresh reader so no directory cached by an earlier case hides the damage. Size
  // starts at 123 to show that failure resets it to 0.
  for (const Case& c : cases) {
    Bytes damaged = good;
    c.damage(damaged);
    const std::string path = dir_.WriteFile("damaged.mlz", damaged);
    CArchiveReader reader;
    std::uint32_t size = 123;
    void* block = reader.ReadEntry(path.c_str(), c.name, &size);
    EXPECT_EQ(nullptr, block) << c.what;
    EXPECT_EQ(0u, size) << c.what;
    // A refused allocation would mean the reader asked for a block sized from the damaged fields
    // before checking them.
    EXPECT_EQ(0u, HostRefusedAllocations()) << c.what;
    LocalFree(block);
  }
  // Removes the allocation limit so later tests run without it.
  HostClearFailures();
}

// Packed data that would unpack past its entry's size is refused, whether it
// runs on by whole items or by part of a match; the exact size still reads.
TEST_F(ArchiveReaderTest, PackedDataThatWouldExpandPastItsSizeFails) {
  const Bytes archive = BuildMlzArchive({{"packed.txt", Bytes(300, 'z'), true}}, '2');
  // Only this exact value, the one the builder wrote, reads back.
  const std::uint32_t original = ReadLe32(&archive[kRlzHeaderSize + 36]);
  for (std::uint32_t unpacked : {100u, original - 1, original}) {
    Bytes damaged = archive;
    WriteLe32(&damaged[kRlzHeaderSize + 36], unpacked);
    const std::string path = dir_.WriteFile("a.mlz", damaged);
    CArchiveReader reader;
    std::uint32_t size = 0;
    void* block = reader.ReadEntry(path.c_str(), "packed.txt", &size);
    EXPECT_EQ(unpacked == original, block != nullptr) << unpacked;
    LocalFree(block);
  }
}

TEST_F(ArchiveReaderTest, NamesFillingAll32BytesAreComparedWithinThem) {
  Bytes archive = BuildMlzArchive({{"a", TextOf("first"), false}, {"b", TextOf("second"), false}}, '2');
  // The first name fills its 32 bytes and runs straight into the size field.
  std::memset(&archive[kRlzHeaderSize], 'N', kRlzNameSize);
  const std::string path = dir_.WriteFile("a.mlz", archive);
  // Thirty-two lowercase n match the all-N name, since case is ignored. A 33rd character fails, so
  // comparison stops at the field's end.
  EXPECT_EQ(TextOf("first"), Read(path, std::string(32, 'n').c_str()).bytes());
  EXPECT_EQ(nullptr, Read(path, std::string(33, 'N').c_str()).data);
  // The second entry still reads despite its neighbour's unterminated name.
  EXPECT_EQ(TextOf("second"), Read(path, "B").bytes());
}

// A directory the file cannot hold in full is no directory: the entries it
// does hold are not offered either, and the cached one stays.
TEST_F(ArchiveReaderTest, AnArchiveCutInsideItsDirectoryHasNoEntries) {
  const Bytes archive = BuildMlzArchive({{"one", TextOf("1"), false}, {"two", TextOf("2"), false}}, '3');
  const std::string good = dir_.WriteFile("good.mlz", archive);
  ASSERT_EQ(1, reader_.HasEntry(good.c_str(), "two"));
  for (std::size_t cut :
       {kRlzHeaderSize, kRlzHeaderSize + 1, kRlzHeaderSize + kRlzEntrySize, kRlzHeaderSize + 2 * kRlzEntrySize - 1}) {
    const std::string path = dir_.WriteFile("cut.mlz", Bytes(archive.begin(), archive.begin() + cut));
    // Reloading with 1 must not accept the entries that did fit.
    EXPECT_EQ(nullptr, reader_.LoadIndex(path.c_str(), 1)) << cut;
    EXPECT_EQ(0, reader_.HasEntry(path.c_str(), "one")) << cut;
    EXPECT_EQ(1, reader_.HasEntry(good.c_str(), "two")) << cut;
  }
}

TEST_F(ArchiveReaderTest, AFileCutAfterItsDirectoryWasReadFailsTheEntry) {
  const Bytes archive = BuildMlzArchive({{"one", Bytes(1000, 1), false}}, '2');
  const std::string path = dir_.WriteFile("a.mlz", archive);
  ASSERT_NE(nullptr, reader_.LoadIndex(path.c_str(), 0));
  // The cached directory still promises 1000 bytes, but the file now ends 10 bytes short, so the
  // read itself must notice.
  dir_.WriteFile("a.mlz", Bytes(archive.begin(), archive.end() - 10));
  EXPECT_EQ(nullptr, Read(path, "one").data);
}

// An archive that is there but cannot be used is said once, with the file and
// the reason, however many entries are asked for; a missing or empty archive
// and a whole one say nothing.
TEST_F(ArchiveReaderTest, ADamagedArchiveIsReportedOnceWithItsReason) {
  const Bytes good = BuildMlzArchive({{"a.rbp", Bytes(300, 1), false}, {"b.rbp", Bytes(200, 2), true}}, '2');
  // Deletes one byte, shifting every later field of the directory and the data by one.
  auto without = [&good](std::size_t at) {
    Bytes b = good;
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  Bytes noMagic = good;
  noMagic[1] = 'X';
  Bytes hugeCount = good;
  // Sets a count of 16777216 entries, the number the expected message quotes.
  WriteLe32(hugeCount.data() + 4, 0x01000000u);
  // The second entry's name, "b.rbp", with one byte changed.
  auto renamed = [&good](std::size_t at, std::uint8_t byte) {
    Bytes b = good;
    // At 4, the last of the five letters of b.rbp, 0x82 leaves a lead byte with nothing after it.
    // At 0, 'A' makes A.rbp, equal to a.rbp but for case.
    b[kRlzHeaderSize + kRlzEntrySize + at] = byte;
    return b;
  };
  // The second entry's offset and sizes set to those given.
  auto placed = [&good](std::uint32_t offset, std::uint32_t size, std::uint32_t method) {
    Bytes b = good;
    // Offset 100 with size 50 lies inside the first entry's 300 bytes and is reported as overlap.
    // Offset 0 with size 300 shares exactly the same bytes, which is accepted silently.
    std::uint8_t* entry = b.data() + kRlzHeaderSize + kRlzEntrySize;
    WriteLe32(entry + 32, size);
    WriteLe32(entry + 36, size);
    WriteLe32(entry + 40, method);
    WriteLe32(entry + 44, offset);
    return b;
  };
  Bytes unended = good;
  // The second entry's whole name field is filled, leaving no terminator.
  std::fill_n(unended.begin() + kRlzHeaderSize + kRlzEntrySize, kRlzNameSize, 'x');
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;  // null: nothing is said
  };
  // Removing a byte from the first name shifts both entries' fields, giving 2 of 2 past the end.
  // Removing one at +40 of the last entry shifts only its own later fields, giving 1 of 2.
  const Case cases[] = {
      {"whole", good, nullptr},
      {"empty", BuildMlzArchive({}, '3'), nullptr},
      {"shorter than a header", Bytes(good.begin(), good.begin() + 7), "shorter than an archive header"},
      {"header damaged", noMagic, "does not begin with an archive header"},
      {"count past the file", hugeCount, "directory of 16777216 entries runs past the end of the file"},
      {"a byte gone from the first entry's name", without(kRlzHeaderSize + 3),
       "has a damaged directory: 2 of 2 entries lie past the end of the file"},
      {"a byte gone from the last entry", without(kRlzHeaderSize + kRlzEntrySize + 40),
       "has a damaged directory: 1 of 2 entries lie past the end of the file"},
      // A name that changed to another name cannot be told; these can.
      {"a name letter changed", renamed(0, 'c'), nullptr},
      {"a name emptied", renamed(0, 0), "has a damaged directory: entry 2's name is damaged (it is empty)"},
      {"a control byte in a name", renamed(1, 0x0E), "entry 2's name is damaged (it holds a control byte)"},
      {"a byte outside Shift-JIS", renamed(2, 0xFF),
       "entry 2's name is damaged (it holds a byte that is not Shift-JIS)"},
      {"a lead byte before the end", renamed(4, 0x82),
       "entry 2's name is damaged (it holds a byte that is not Shift-JIS)"},
      {"a path character", renamed(1, '/'), "entry 2's name is damaged (it holds a character no file name holds)"},
      {"another entry's name", renamed(0, 'A'), "entry 2's name is damaged (it is also the name of entry 1)"},
      {"an offset into the first entry", placed(100, 50, kRlzMethodStored),
       "has a damaged directory: the bytes of entries 1 and 2 overlap"},
      {"one copy for two names", placed(0, 300, kRlzMethodStored), nullptr},
      {"no end within 32 bytes", unended, "entry 2's name is damaged (it does not end within its 32 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.WriteFile("pict_v.mlz", c.bytes);
    CArchiveReader reader;
    testing::internal::CaptureStderr();
    // Four reads, one of an absent name and one repeated, then a forced reload, must still produce
    // at most one line.
    for (const char* name : {"a.rbp", "b.rbp", "c.rbp", "a.rbp"})
      Block block{reader.ReadEntry(path.c_str(), name, nullptr)};
    reader.LoadIndex(path.c_str(), 1);
    const std::string messages = testing::internal::GetCapturedStderr();
    if (c.reason == nullptr) {
      EXPECT_EQ(messages, "");
      continue;
    }
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    // The line starts with the archive's path and a space.
    EXPECT_EQ(messages.find(path + " "), 0u) << messages;
    EXPECT_NE(messages.find(c.reason), std::string::npos) << messages;
  }
  testing::internal::CaptureStderr();
  // A missing archive is not reported.
  EXPECT_EQ(nullptr, reader_.LoadIndex(dir_.HostPath("missing.mlz").c_str(), 0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Something at the archive's path that is not a file, or a file that cannot
// be read, is said once with the system's reason, never passed over as
// missing nor called a short file; nothing blocks.
TEST_F(ArchiveReaderTest, AnArchiveThatCannotBeReadIsSaidWithTheSystemsReason) {
  // Each kind reaches a different failure, and the expected text is the system's message for it.
  enum class Kind { Loop, Folder, Fifo, DeviceLink, RefusedOpen, FailedRead };
  const struct {
    const char* what;
    Kind kind;
    const char* reason;
  } cases[] = {
      {"a symlink loop", Kind::Loop, "Too many levels of symbolic links"},
      {"a folder", Kind::Folder, "Is a directory"},
      {"a FIFO", Kind::Fifo, "Not a regular file"},
      {"a link to /dev/zero", Kind::DeviceLink, "Not a regular file"},
      {"an unreadable file", Kind::RefusedOpen, "Permission denied"},
      {"a read that fails", Kind::FailedRead, "Input/output error"},
  };
  const Bytes good = BuildMlzArchive({{"a.rbp", Bytes(300, 1), false}}, '2');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A distinct path per kind, so a link or folder left by one case does not meet the next.
    const std::string path = dir_.HostPath(std::string("pict_v_") + std::to_string(static_cast<int>(c.kind)) + ".mlz");
    int fifoEnd = -1;
    switch (c.kind) {
      // Creates a link that points at itself.
      case Kind::Loop: std::filesystem::create_symlink(path, path); break;
      case Kind::Folder: std::filesystem::create_directory(path); break;
      case Kind::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        // Held, so an open that let it through would not hang.
        fifoEnd = open(path.c_str(), O_RDWR | O_NONBLOCK);
        break;
      case Kind::DeviceLink: std::filesystem::create_symlink("/dev/zero", path); break;
      case Kind::RefusedOpen:
        dir_.WriteFile(std::filesystem::path(path).filename().string(), good);
        // The named host call fails, so the file exists but cannot be opened.
        HostFailCall("CreateFileW");
        break;
      case Kind::FailedRead:
        dir_.WriteFile(std::filesystem::path(path).filename().string(), good);
        HostFailCall("ReadFile");
        break;
    }
    CArchiveReader reader;
    testing::internal::CaptureStderr();
    // Two passes of both calls must still give a single message, so a repeated failure is not
    // reported again.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(nullptr, reader.LoadIndex(path.c_str(), 1));
      EXPECT_EQ(nullptr, Block{reader.ReadEntry(path.c_str(), "a.rbp", nullptr)}.data);
    }
    // Failures are cleared before the next case creates its file.
    HostClearFailures();
    // The whole of stderr is one line: the path, the words cannot be read, and the system's error
    // text in parentheses.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + " cannot be read (" + c.reason + ")\n");
    if (fifoEnd >= 0) close(fifoEnd);
  }
}

// The build makes the packer before this program (a dependency of the
// tests), so a missing one is a failure, not a reason to skip.
std::string PackerProgram() { return std::string(NOVEL_BINARY_DIR) + "/tools/mlz_pack"; }

TEST_F(ArchiveReaderTest, PackerProgramWritesArchivesTheReaderReads) {
  const std::string packer = PackerProgram();
  ASSERT_TRUE(std::filesystem::exists(packer)) << packer << " is not built (the mlz_pack target)";
  dir_.WriteFile("main.txt", TextOf("text text text text"));
  dir_.WriteFile("se01.ogg", TextOf("sound"));
  const std::string archive = dir_.HostPath("out.mlz");
  const std::string command =
      packer + " -3 " + archive + " " + dir_.HostPath("main.txt") + " -s " + dir_.HostPath("se01.ogg");
  ASSERT_EQ(0, std::system(command.c_str()));
  char magic[4] = {};
  std::ifstream(archive, std::ios::binary).read(magic, 4);
  EXPECT_EQ("RLZ3", std::string(magic, 4));
  const std::vector<RlzIndexEntry>* directory = reader_.LoadIndex(archive.c_str(), 0);
  ASSERT_NE(nullptr, directory);
  ASSERT_EQ(2u, directory->size());
  EXPECT_EQ(kRlzMethodLzss, (*directory)[0].method);
  EXPECT_EQ(kRlzMethodStored, (*directory)[1].method);
  EXPECT_EQ(TextOf("text text text text"), Read(archive, "MAIN.TXT").bytes());
  EXPECT_EQ(TextOf("sound"), Read(archive, "se01.ogg").bytes());
  // Run with no archive named, the packer must exit with an error.
  EXPECT_NE(0, std::system((packer + " 2>/dev/null").c_str()));  // no output named
}

// Names given in UTF-8 are stored in Shift-JIS, as the engine looks them up;
// a name with no Shift-JIS form is refused rather than stored unreachable.
TEST_F(ArchiveReaderTest, PackerStoresNamesInShiftJis) {
  const std::string packer = PackerProgram();
  ASSERT_TRUE(std::filesystem::exists(packer)) << packer << " is not built (the mlz_pack target)";
  dir_.WriteFile("\xE8\xA1\xA8\xE7\xB4\x99.txt", TextOf("cover"));  // U+8868 U+7D19
  const std::string archive = dir_.HostPath("names.mlz");
  // The name is passed in UTF-8.
  ASSERT_EQ(0, std::system((packer + " " + archive + " " + dir_.HostPath("\xE8\xA1\xA8\xE7\xB4\x99.txt")).c_str()));
  // The lookup uses a raw byte name rather than the UTF-8 one, so it succeeds only if the packer
  // converted the name.
  EXPECT_EQ(TextOf("cover"), Read(archive, "\x95\x5C\x8E\x86.txt").bytes());

  dir_.WriteFile("jos\xC3\xA9\xF0\x9F\x98\x80.txt", TextOf("x"));  // an emoji has no Shift-JIS form
  const std::string refused = dir_.HostPath("refused.mlz");
  EXPECT_NE(
      0,
      std::system(
          (packer + " " + refused + " " + dir_.HostPath("jos\xC3\xA9\xF0\x9F\x98\x80.txt") + " 2>/dev/null").c_str()));
  // A refused name leaves no partial archive behind.
  EXPECT_FALSE(std::filesystem::exists(refused));
}

}  // namespace
