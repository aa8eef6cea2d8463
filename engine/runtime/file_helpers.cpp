#include "engine/runtime/file_helpers.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/last_error_text.h"
#include "common/sjis_string.h"
#include "engine/runtime/file_write_queue.h"
#include "host/base/error_text.h"
#include "host/files/file_api.h"
#include "host/memory/memory_api.h"
#include "host/module/module_api.h"
#include "host/text/code_page.h"

namespace {

constexpr int kWideUnits = 2048;
WCHAR wideBuffer[kWideUnits];

HANDLE OpenForReading(const char* path) {
  return CreateFileW(AnsiToWideStatic(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
}

bool FindPath(const char* path, WIN32_FIND_DATAW* found) {
  HANDLE find = FindFirstFileW(AnsiToWideStatic(path), found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

void AnsiToWideInto(const char* text, WCHAR (&units)[kWideUnits]) {
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, units, kWideUnits) == 0) units[0] = 0;
  units[kWideUnits - 1] = 0;
}

// Converted into its own string: ReplaceWholeFile runs on the file writer's
// thread beside the shared buffer's users.
std::u16string AnsiToWide(const char* text) {
  WCHAR units[kWideUnits];
  AnsiToWideInto(text, units);
  return units;
}

void* CopyToBlock(const std::vector<std::uint8_t>& bytes, std::uint32_t* size, std::uint32_t extra) {
  void* block = LocalAlloc(LMEM_FIXED, bytes.size() + extra);
  if (!block) return nullptr;
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  if (size) *size = static_cast<std::uint32_t>(bytes.size());
  return block;
}

// Where the file at path lives: a file reached through a link is replaced
// there, so the link stays and leads to the new bytes. The path itself when
// there is no file to follow.
std::u16string WhereTheFileLives(const char* path) {
  const std::u16string given = AnsiToWide(path);
  HANDLE file = CreateFileW(given.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return given;
  WCHAR real[kWideUnits];
  const DWORD units = GetFinalPathNameByHandleW(file, real, kWideUnits, 0);
  CloseHandle(file);
  return units > 0 && units < kWideUnits ? std::u16string(real, units) : given;
}

void SeekFrom(HANDLE file, int origin, std::int32_t offset) {
  if (origin == 0 || origin == 1 || origin == 2) SetFilePointer(file, offset, nullptr, static_cast<DWORD>(origin));
}

}  // namespace

const WCHAR* AnsiToWideStatic(const char* text) {
  AnsiToWideInto(text, wideBuffer);
  return wideBuffer;
}

std::int32_t QueryFileSize(const char* path) {
  WIN32_FIND_DATAW found;
  return FindPath(path, &found) ? static_cast<std::int32_t>(found.nFileSizeLow) : -1;
}

int FileExists(const char* path) {
  WIN32_FIND_DATAW found;
  return FindPath(path, &found) || !LastErrorIsMissingFile() ? 1 : 0;
}

PathHolds WhatPathHolds(const char* path) {
  WIN32_FIND_DATAW found;
  if (!FindPath(path, &found)) return LastErrorIsMissingFile() ? PathHolds::Nothing : PathHolds::Other;
  return (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ? PathHolds::Other
                                                                                            : PathHolds::File;
}

std::uint32_t ReadFileRange(const char* path, void* buffer, int origin, std::int32_t offset, std::uint32_t count) {
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return 0;
  SeekFrom(file, origin, offset);
  DWORD read = 0;
  const BOOL ok = ReadFile(file, buffer, count, &read, nullptr);
  const DWORD why = ok ? ERROR_HANDLE_EOF : GetLastError();
  CloseHandle(file);
  if (!ok) read = 0;
  if (read != count) SetLastError(why);
  return read;
}

void* ReadWholeFile(const char* path, std::uint32_t* size, std::uint32_t extra) {
  // A save listed or loaded right after it was taken.
  if (std::vector<std::uint8_t> queued; FileWriteQueue().FindQueued(path, queued)) {
    return CopyToBlock(queued, size, extra);
  }
  WIN32_FIND_DATAW found;
  if (!FindPath(path, &found)) return nullptr;
  // A size a 32-bit size cannot hold (a sparse tail of gigabytes, say) is
  // no file to read whole.
  if (found.nFileSizeHigh != 0 || found.nFileSizeLow > static_cast<DWORD>(INT32_MAX)) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return nullptr;
  }
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const std::uint32_t bytes = found.nFileSizeLow;
  void* block = LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(bytes) + extra);
  if (!block) {
    CloseHandle(file);
    return nullptr;
  }
  DWORD read = 0;
  BOOL ok = ReadFile(file, block, bytes, &read, nullptr);
  // A file cut while it was read ends short without an error of its own.
  const DWORD why = !ok ? GetLastError() : ERROR_GEN_FAILURE;
  CloseHandle(file);
  // A short read would hand uninitialised bytes to the caller as file content.
  if (!ok || read != bytes) {
    LocalFree(block);
    SetLastError(why);
    return nullptr;
  }
  if (size) *size = bytes;
  return block;
}

std::uint32_t WriteFileAt(const char* path, const void* data, int origin, std::int32_t offset, std::uint32_t count,
                          int createNew) {
  HANDLE file = CreateFileW(AnsiToWideStatic(path), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                            createNew == 1 ? CREATE_ALWAYS : OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  SeekFrom(file, origin, offset);
  DWORD written = 0;
  if (!WriteFile(file, data, count, &written, nullptr)) written = 0;
  CloseHandle(file);
  return written;
}

int ReplaceWholeFile(const char* path, const void* data, std::uint32_t count, std::string* failure) {
  const std::u16string target = WhereTheFileLives(path);
  const std::u16string temporary = target + u".tmp";
  const char* failedStep = nullptr;
  std::string why;
  // The reason is taken right after the call that failed, before the
  // close or the clean-up can replace it.
  const auto fail = [&](const char* step) {
    failedStep = step;
    why = LastErrorText();
  };
  HANDLE file =
      CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fail("creating the temporary file");
  } else {
    DWORD written = 0;
    // The data must be on the medium before the move makes it the file.
    if (!WriteFile(file, data, count, &written, nullptr) || written != count) {
      fail("writing the temporary file");
    } else if (!FlushFileBuffers(file)) {
      fail("flushing the temporary file");
    }
    if (!CloseHandle(file) && failedStep == nullptr) fail("closing the temporary file");
    if (failedStep == nullptr && !MoveFileW(temporary.c_str(), target.c_str())) {
      fail("moving the temporary file over it");
    }
  }
  if (failure != nullptr) *failure = failedStep != nullptr ? std::string(failedStep) + " failed: " + why : "";
  if (failedStep == nullptr) return 1;
  DeleteFileW(temporary.c_str());
  return 0;
}

std::string MessagePath(const char* path) {
  const std::string resolved = HostPathFromShiftJis(path);
  return resolved.empty() ? std::string(path) : resolved;
}

std::string ProgramFolderFromModule() {
  constexpr int kProgramPathUnits = 1023;
  constexpr int kProgramFolderBytes = 1024;
  WCHAR path[kProgramPathUnits + 1] = {};
  GetModuleFileNameW(nullptr, path, kProgramPathUnits);
  char narrow[kProgramFolderBytes] = {};
  WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, kProgramFolderBytes, nullptr, nullptr);
  narrow[kProgramFolderBytes - 1] = '\0';
  // Cut after the last backslash; a path without one is used whole.
  if (char* lastSeparator = StrFindLast(narrow, '\\')) lastSeparator[1] = '\0';
  return narrow;
}
