/*
 * Checks the platform-style file calls the host provides over a Linux file system. Paths given in
 * Shift-JIS or UTF-16, with backslashes and any letter case, must be matched to the names on disk,
 * and the platform's rules for creation, seeking, finding, attributes, moving and last errors must
 * hold. Each TEST_F works in the TempDirTest folder dir_: HostPath names a file for Linux calls,
 * while WidePath and EnginePath give the wide and narrow forms the calls under test take. Injected
 * faults and the module path are process-wide, so the tests that set them clear them with
 * HostClearFailures or HostSetModulePath("") before they end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/base/call_log.h"
#include "host/base/error_text.h"
#include "host/console/console_api.h"
#include "host/files/file_api.h"
#include "host/module/module_api.h"
#include "host/text/code_page.h"
#include "tests/support/temp_dir_test.h"

namespace {

using FileApi = TempDirTest;

// One read of at most 256 bytes from the current position, cut to what came back; enough for the
// short files these tests write.
std::string ReadAll(HANDLE file) {
  std::string bytes(256, '\0');
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr));
  bytes.resize(got);
  return bytes;
}

TEST_F(FileApi, FindsNamesInOtherCaseThroughShiftJisAndWidePaths) {
  // The file is made under its mixed-case Linux name in UTF-8, then reached by paths that differ
  // from it in case, separator and encoding.
  std::filesystem::create_directories(dir_.HostPath("Data/Scene"));
  dir_.WriteFile("Data/Scene/\xE8\xA1\xA8.TXT", "hyou");  // "表.TXT"

  // "表" is 0x95 0x5C in Shift-JIS: its trail byte must not split the path.
  // The temporary folder's name is ASCII, the same in Shift-JIS.
  std::string shiftJis = dir_.EnginePath("DATA\\scene\\\x95\x5C.txt");
  // Each part of the Shift-JIS path is matched to the name on disk regardless of case, so the
  // result carries the disk's spelling.
  EXPECT_EQ(HostPathFromShiftJis(shiftJis.c_str()), dir_.HostPath("Data/Scene/\xE8\xA1\xA8.TXT"));
  HANDLE narrow = CreateFileA(shiftJis.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(narrow, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(narrow), "hyou");
  EXPECT_TRUE(CloseHandle(narrow));

  // Every part of this path differs in case from the disk, even the extension tXt, and it still
  // finds the same file.
  std::u16string wide = dir_.WidePath("data") + u"\\SCENE\\\u8868.tXt";
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(file), "hyou");
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileApi, CreatesUnderExistingFoldersOfOtherCaseWithTheGivenName) {
  std::filesystem::create_directories(dir_.HostPath("Save"));
  std::u16string path = dir_.WidePath("SAVE") + u"\\New.Dat";
  // The existing folder Save is matched regardless of case, while the new file keeps the case it
  // was asked for.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_TRUE(std::filesystem::exists(dir_.HostPath("Save/New.Dat")));

  std::u16string folder = dir_.WidePath("save") + u"\\Sub";
  EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.HostPath("Save/Sub")));
  // Sub already exists, so sub counts as the same folder and creation fails.
  EXPECT_FALSE(CreateDirectoryW((dir_.WidePath("SAVE") + u"\\sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  std::u16string orphan = dir_.WidePath("Missing") + u"\\x.dat";
  EXPECT_EQ(CreateFileW(orphan.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  // A missing parent folder gives ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileApi, CreationDispositions) {
  struct Case {
    const char* what;
    DWORD creation;
    bool exists;
    bool opens;
    DWORD error;
    const char* contentAfter;
  };
  // Each case gives whether f.bin exists first, whether the open succeeds, the last error
  // afterwards and the content left; a nullptr content means no file of either name may remain.
  const Case cases[] = {
      {"create new over a file", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {"create new", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {"create always over a file", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {"create always", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"open existing", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {"open existing without a file", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"open always over a file", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {"open always", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"truncate existing", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
      {"truncate without a file", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"unknown disposition", 9, true, false, ERROR_INVALID_PARAMETER, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both spellings are removed because a case that creates the file makes F.BIN, while a file
    // that exists beforehand is written as f.bin.
    std::filesystem::remove(dir_.HostPath("f.bin"));
    std::filesystem::remove(dir_.HostPath("F.BIN"));
    if (c.exists) dir_.WriteFile("f.bin", "old");
    // A value no call sets, so ERROR_SUCCESS in a case shows the call set the error itself rather
    // than leaving an earlier one.
    SetLastError(12345);
    // Opened as F.BIN: where f.bin exists it must be the file found, as "open existing" reading
    // "old" shows.
    HANDLE file =
        CreateFileW(dir_.WidePath("F.BIN").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.creation, 0, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    // Success can still set an error: CREATE_ALWAYS and OPEN_ALWAYS over an existing file report
    // ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), c.error);
    if (file != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(file));
    }
    if (c.contentAfter != nullptr) {
      // An existing file keeps its name; a new one gets the name asked for.
      EXPECT_EQ(dir_.ReadFile(c.exists ? "f.bin" : "F.BIN"), c.contentAfter);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir_.HostPath("f.bin")) || std::filesystem::exists(dir_.HostPath("F.BIN")));
    }
  }
}

TEST_F(FileApi, ReadsWritesSeeksAndSizes) {
  HANDLE file =
      CreateFileW(dir_.WidePath("rw.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD count = 0;
  ASSERT_TRUE(WriteFile(file, "0123456789", 10, &count, nullptr));
  EXPECT_EQ(count, 10u);
  // Preset to 7 so the check shows GetFileSize wrote the high part.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 10u);
  EXPECT_EQ(high, 0u);

  struct Seek {
    LONG distance;
    DWORD method;
    DWORD position;
    const char* nextTwo;
  };
  // Each read moves the position two bytes on. Seeking to 2 reads "23" and leaves 4, +1 gives 5
  // and the read leaves 7, -3 gives 4. From the end, -2 gives 8 and 0 gives 10. Seeking to 20,
  // past the end, is allowed and reads nothing.
  const Seek seeks[] = {
      {2, FILE_BEGIN, 2, "23"}, {1, FILE_CURRENT, 5, "56"}, {-3, FILE_CURRENT, 4, "45"},
      {-2, FILE_END, 8, "89"},  {0, FILE_END, 10, ""},      {20, FILE_BEGIN, 20, ""},
  };
  for (const auto& s : seeks) {
    SCOPED_TRACE(s.position);
    EXPECT_EQ(SetFilePointer(file, s.distance, nullptr, s.method), s.position);
    char two[2] = {};
    ASSERT_TRUE(ReadFile(file, two, 2, &count, nullptr));  // past the end: success, short count
    EXPECT_EQ(std::string(two, count), s.nextTwo);
  }

  // Without a high part, a position below zero is refused.
  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  // A method other than FILE_BEGIN, FILE_CURRENT or FILE_END is refused.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, 3), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // With a high part the two halves make one 64-bit position.
  LONG distanceHigh = 0;
  // With distanceHigh 0, a low part of -1 counts as 0xFFFFFFFF, the valid position 4294967295. Its
  // low half equals INVALID_SET_FILE_POINTER, so only ERROR_SUCCESS shows that the seek worked.
  EXPECT_EQ(SetFilePointer(file, -1, &distanceHigh, FILE_BEGIN), 0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(distanceHigh, 0);
  distanceHigh = 1;
  // High 1 and low 5 make position 4294967301; the low half is returned and the high half is
  // written back.
  EXPECT_EQ(SetFilePointer(file, 5, &distanceHigh, FILE_BEGIN), 5u);
  EXPECT_EQ(distanceHigh, 1);
  distanceHigh = 0x7FFFFFFF;  // far beyond any position: refused, not wrapped
  // The halves make 9223372036854775807, and adding the file's 10 bytes passes the signed 64-bit
  // limit.
  EXPECT_EQ(SetFilePointer(file, -1, &distanceHigh, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);

  // The earlier seeks past the end wrote nothing, so the file is still ten bytes, and "ab"
  // replaces "34".
  EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_BEGIN), 3u);
  ASSERT_TRUE(WriteFile(file, "ab", 2, &count, nullptr));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(dir_.ReadFile("rw.bin"), "012ab56789");

  // The handle was closed above, so every later use of it fails.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Preset so the check shows a failed ReadFile still sets the count to zero.
  count = 99;
  EXPECT_FALSE(ReadFile(file, nullptr, 0, &count, nullptr));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, "x", 1, &count, nullptr));
  EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
}

TEST_F(FileApi, FindFirstFileReportsExistenceSizeAndTheNameOnDisk) {
  std::filesystem::create_directories(dir_.HostPath("Data"));
  dir_.WriteFile("Data/Movie.Rzm2", std::string(1234, 'x'));

  WIN32_FIND_DATAW found;
  // Both the folder and the file are asked for in other case; cFileName gives the file's spelling
  // on disk.
  HANDLE find = FindFirstFileW((dir_.WidePath("DATA") + u"\\movie.RZM2").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(found.nFileSizeLow, 1234u);
  EXPECT_EQ(found.nFileSizeHigh, 0u);
  EXPECT_EQ(found.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(std::u16string(found.cFileName), u"Movie.Rzm2");
  EXPECT_TRUE(FindClose(find));
  // A find handle closes once; a second FindClose fails.
  EXPECT_FALSE(FindClose(find));

  // A trailing backslash names the folder itself, found as Data with the directory attribute.
  find = FindFirstFileW((dir_.WidePath("data") + u"\\").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(found.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(std::u16string(found.cFileName), u"Data");
  EXPECT_TRUE(CloseHandle(find));  // CloseHandle takes find handles too

  EXPECT_EQ(FindFirstFileW((dir_.WidePath("data") + u"\\none.bin").c_str(), &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing folder also gives ERROR_FILE_NOT_FOUND here, where CreateFileW gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(FindFirstFileW((dir_.WidePath("nodir") + u"\\none.bin").c_str(), &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A folder is not a file to open, and is said to be a folder.
  EXPECT_EQ(CreateFileW(dir_.WidePath("Data").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY_NOT_SUPPORTED);
}

// A Linux name may hold '\\' (a folder "a\\b"), which the platform's paths
// take for a separator. Every way a Linux path enters the platform's form (the
// program's path, a typed path, a found name) carries such a backslash so that
// it comes back as itself: the file opens, new files land beside it, and the
// path said is the one on disk.
TEST_F(FileApi, ABackslashInALinuxNameStaysInItsName) {
  // In C++ this is a, a backslash and b: one folder name on Linux.
  const std::string folder = "a\\b";
  dir_.WriteFile(folder + "/x.txt", "in a\\b");

  const std::u16string wideFolder = HostWidePathFromLinux(dir_.HostPath(folder));
  EXPECT_EQ(wideFolder.substr(wideFolder.size() - 3), u"a\ue05cb");
  EXPECT_EQ(HostPathFromWide((wideFolder + u"\\X.TXT").c_str()), dir_.HostPath(folder + "/x.txt"));
  HANDLE file = CreateFileW((wideFolder + u"\\x.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(file), "in a\\b");
  CloseHandle(file);
  file = CreateFileW((wideFolder + u"\\new.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(std::filesystem::exists(dir_.HostPath(folder + "/new.txt")));
  // No folder a was made, so the name was never split at its backslash.
  EXPECT_FALSE(std::filesystem::exists(dir_.HostPath("a")));

  // The program's folder, held in Shift-JIS by the engine and cut at its last
  // separator.
  HostSetModulePath(dir_.HostPath(folder + "/novel_ce5").c_str());
  WCHAR program[MAX_PATH];
  const DWORD units = GetModuleFileNameW(nullptr, program, MAX_PATH);
  HostSetModulePath("");
  ASSERT_GT(units, 0u);
  // Each UTF-16 unit takes at most two Shift-JIS bytes, plus one for the terminator.
  std::string narrow(units * 2 + 1, '\0');
  ASSERT_GT(
      WideCharToMultiByte(CP_ACP, 0, program, -1, narrow.data(), static_cast<int>(narrow.size()), nullptr, nullptr), 0);
  narrow.resize(narrow.find('\0'));
  // The literal is split because a hex escape takes every hex digit that follows it, and b is one.
  // The folder's name must hold the carried character in its code-page form, not a plain
  // backslash.
  EXPECT_NE(narrow.find("a\xF0\x9D"
                        "b"),
            std::string::npos);
  // Cut at the last real separator only; the backslash inside a\b is held as another character and
  // survives, leaving the folder's own path.
  narrow.resize(narrow.rfind('\\') + 1);
  EXPECT_EQ(HostPathFromShiftJis((narrow + "x.txt").c_str()), dir_.HostPath(folder + "/x.txt"));

  // A typed path, and the current folder.
  const ShiftJisPath typed = HostShiftJisPathOf(dir_.HostPath(folder + "/x.txt"), false);
  EXPECT_EQ(typed.problem, LocalPathProblem::None);
  EXPECT_EQ(HostPathFromShiftJis(typed.path.c_str()), dir_.HostPath(folder + "/x.txt"));
  // The same holds for a name that is not on disk.
  const ShiftJisPath typedName = HostShiftJisPathOf(dir_.HostPath("c\\d.mpg"), false);
  EXPECT_EQ(HostPathFromShiftJis(typedName.path.c_str()), dir_.HostPath("c\\d.mpg"));

  // A name found on disk comes back in the same form.
  WIN32_FIND_DATAW found;
  // Finding the folder itself returns its name in the same wide form as above.
  HANDLE find = FindFirstFileW(wideFolder.c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(found.cFileName), u"a\ue05cb");
  FindClose(find);

  // A Linux name that holds the stand-in itself has no such form: a typed
  // name is refused, a folder is reached through its alias.
  const std::string standIn = "\xEE\x81\x9C";
  std::string carried;
  // A name that already holds standIn has no carried form, so HostCarryBackslashes refuses it.
  EXPECT_FALSE(HostCarryBackslashes("a" + standIn, &carried));
  // As a file name it is refused outright.
  EXPECT_EQ(HostShiftJisPathOf(dir_.HostPath(standIn + ".mpg"), false).problem, LocalPathProblem::NameOutsideCodePage);
  dir_.WriteFile(standIn + "/y.txt", "y");
  // As a folder it still converts, to a path other than its own that leads to the same folder.
  const ShiftJisPath aliased = HostShiftJisPathOf(dir_.HostPath(standIn + "/y.txt"), false);
  ASSERT_EQ(aliased.problem, LocalPathProblem::None);
  const std::string reached = HostPathFromShiftJis(aliased.path.c_str());
  EXPECT_NE(reached, dir_.HostPath(standIn + "/y.txt"));
  EXPECT_TRUE(std::filesystem::equivalent(reached, dir_.HostPath(standIn + "/y.txt")));
  // The aliases made above are removed before the test ends.
  HostRemoveFolderAliases();
}

TEST_F(FileApi, ReadOnlyAttributeGuardsDeletion) {
  dir_.WriteFile("Keep.sav", "k");
  std::u16string path = dir_.WidePath("keep.SAV");
  // Hidden is set along with read-only, but only read-only is reported back, and it blocks
  // deletion.
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(path.c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(found.dwFileAttributes, FILE_ATTRIBUTE_READONLY);
  FindClose(find);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir_.HostPath("Keep.sav")));
  // The second delete finds nothing, and setting attributes on the missing file fails too.
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST_F(FileApi, MoveFileReplacesTheTargetFoundInOtherCase) {
  dir_.WriteFile("Save1.dat", "old");
  dir_.WriteFile("save1.tmp", "new");
  // Both names are found regardless of case: the move replaces Save1.dat under its own spelling,
  // and save1.tmp is gone.
  ASSERT_TRUE(MoveFileW(dir_.WidePath("SAVE1.TMP").c_str(), dir_.WidePath("SAVE1.DAT").c_str()));
  EXPECT_EQ(dir_.ReadFile("Save1.dat"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir_.HostPath("save1.tmp")));
  EXPECT_FALSE(MoveFileW(dir_.WidePath("gone.tmp").c_str(), dir_.WidePath("x.dat").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileApi, HandlesStayApartAcrossThreads) {
  // Each thread opens, writes, reads back and closes its own files while the
  // others do the same through the shared handle table.
  auto work = [this](int thread) {
    // Names are unique to thread and round, so a handle crossed between threads shows as wrong
    // content. An ASSERT ends only that thread's lambda.
    for (int round = 0; round < 50; ++round) {
      std::string name = "t" + std::to_string(thread) + "_" + std::to_string(round);
      std::u16string path = dir_.WidePath(name);
      HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      DWORD count = 0;
      ASSERT_TRUE(WriteFile(file, name.data(), static_cast<DWORD>(name.size()), &count, nullptr));
      // The write left the position at the end; seeking back to 0 lets ReadAll return what was
      // written.
      ASSERT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
      EXPECT_EQ(ReadAll(file), name);
      ASSERT_TRUE(CloseHandle(file));
    }
  };
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 4; ++thread) threads.emplace_back(work, thread);
  for (auto& thread : threads) thread.join();
}

TEST(HostPaths, ConversionHelpers) {
  EXPECT_EQ(HostWideFromUtf8("a\\b/\xE8\xA1\xA8"), u"a\\b/\u8868");
  // Malformed input in either encoding converts to an empty string.
  EXPECT_EQ(HostWideFromUtf8("\xFF"), u"");
  EXPECT_EQ(HostPathFromShiftJis("\x81"), "");
  // Parts of a path that exist take their spelling on disk, so SELF becomes self; under a root
  // that does not exist, the given case and the trailing separator stay.
  EXPECT_EQ(HostPathFromWide(u"\\proc\\SELF\\exe"), "/proc/self/exe");
  EXPECT_EQ(HostPathFromWide(u"\\no-such-root\\A\\b\\"), "/no-such-root/A/b/");
}

// Calls a test makes fail report failure the platform's way and do nothing;
// a byte limit on writes leaves the part that fitted, as a full medium does.
TEST_F(FileApi, InjectedWriteAndReadFaults) {
  const std::u16string path = dir_.WidePath("file.bin");
  dir_.WriteFile("file.bin", "0123456789");
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[4] = {};
  DWORD done = 99;
  // Each case makes one call while HostFailCall holds for that name. The call must report failure,
  // set a last error and change nothing; ReadFile and WriteFile must also leave done at 0.
  const struct {
    const char* name;
    std::function<bool()> call;
  } cases[] = {
      {"CreateFileW",
       [&] {
         return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE;
       }},
      {"CreateFileA",
       [&] {
         return CreateFileA(dir_.EnginePath("file.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) !=
                INVALID_HANDLE_VALUE;
       }},
      {"ReadFile", [&] { return ReadFile(file, buffer, 4, &done, nullptr) != FALSE || done != 0; }},
      {"WriteFile", [&] { return WriteFile(file, "abcd", 4, &done, nullptr) != FALSE || done != 0; }},
      {"SetFilePointer", [&] { return SetFilePointer(file, 2, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER; }},
      {"FlushFileBuffers", [&] { return FlushFileBuffers(file) != FALSE; }},
      {"SetFileAttributesW", [&] { return SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY) != FALSE; }},
      {"MoveFileW", [&] { return MoveFileW(path.c_str(), dir_.WidePath("moved.bin").c_str()) != FALSE; }},
  };
  for (const auto& c : cases) {
    HostFailCall(c.name);
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << c.name;
    // Cleared after each case so that only the named call fails.
    HostClearFailures();
  }
  // None of the failed calls changed the file, not even the write or the move.
  EXPECT_EQ(dir_.ReadFile("file.bin"), "0123456789");
  EXPECT_TRUE(FlushFileBuffers(file));

  // With a 6-byte limit, "abcd" fits at 0 to 3. "efgh" writes only "ef" to reach 6 and reports
  // ERROR_DISK_FULL, and "ijkl" writes nothing. After clearing, "mn" lands at 6, giving
  // abcdefmn89.
  HostFailWritesAfter(6);
  EXPECT_TRUE(WriteFile(file, "abcd", 4, &done, nullptr));
  EXPECT_FALSE(WriteFile(file, "efgh", 4, &done, nullptr));
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_FALSE(WriteFile(file, "ijkl", 4, &done, nullptr));
  EXPECT_EQ(done, 0u);
  HostClearFailures();
  EXPECT_TRUE(WriteFile(file, "mn", 2, &done, nullptr));
  CloseHandle(file);
  EXPECT_EQ(dir_.ReadFile("file.bin"), "abcdefmn89");
}

TEST_F(FileApi, OneChosenCallFailsAndTheOthersPass) {
  for (const char* name : {"a", "b", "c", "d"}) dir_.WriteFile(name, name);
  const auto move = [&](const char* from, const char* to) {
    return MoveFileW(dir_.WidePath(from).c_str(), dir_.WidePath(to).c_str()) != FALSE;
  };
  // HostFailCallAt counts calls per name: the second MoveFileW and the first SetFileAttributesW
  // fail, and every other call passes.
  HostFailCallAt("MoveFileW", 2);
  HostFailCallAt("SetFileAttributesW", 1);
  EXPECT_TRUE(move("a", "a2"));
  EXPECT_FALSE(move("b", "b2"));  // the second
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(move("c", "c2"));
  // Retrying b after its failed move succeeds, so the failure left b in place.
  EXPECT_TRUE(move("b", "b2"));
  EXPECT_FALSE(SetFileAttributesW(dir_.WidePath("d").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(SetFileAttributesW(dir_.WidePath("d").c_str(), FILE_ATTRIBUTE_NORMAL));
  // Cleared before its turn, it never fails.
  HostFailCallAt("MoveFileW", 2);
  HostClearFailures();
  EXPECT_TRUE(move("a2", "a3"));
  EXPECT_TRUE(move("a3", "a4"));
}

// A FIFO would block the open (and a device read for ever): only regular
// files open, for reading as for writing, and the reason says why. The FIFO's
// other end is held here, so an open that let it through would not hang.
TEST_F(FileApi, OnlyRegularFilesOpen) {
  const std::string fifo = dir_.HostPath("fifo.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // Opening read-write and non-blocking holds the other end without waiting for a peer.
  const int otherEnd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(otherEnd, 0);
  // The symlinks put device files into the folder under ordinary-looking names.
  ASSERT_EQ(symlink("/dev/null", dir_.HostPath("null.dat").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", dir_.HostPath("zero.dat").c_str()), 0);
  for (const char* name : {"fifo.dat", "null.dat", "zero.dat"}) {
    for (const DWORD creation : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(creation));
      // OPEN_EXISTING reads and the others write, so both directions are refused.
      const DWORD access = creation == OPEN_EXISTING ? GENERIC_READ : GENERIC_WRITE;
      const HANDLE file = CreateFileW(dir_.WidePath(name).c_str(), access, 0, nullptr, creation, 0, nullptr);
      EXPECT_EQ(file, INVALID_HANDLE_VALUE);
      // Closed if it did open, so a failing check does not leak the handle.
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      EXPECT_EQ(GetLastError(), ERROR_BAD_FILE_TYPE);
    }
  }
  close(otherEnd);
  // Nothing was made or changed in their place.
  struct stat info;
  // lstat looks at the entry itself: it is still a FIFO, so CREATE_ALWAYS did not replace it.
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
