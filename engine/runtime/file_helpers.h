// Whole-file and ranged file access for Shift-JIS paths, over the platform's
// wide-character file calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/base/win_types.h"

// text converted with the system code page into a shared static buffer of
// 2,048 units; valid until the next call of this or of WriteFileAt.
const WCHAR* AnsiToWideStatic(const char* text);
// Size in bytes (low 32 bits), or -1 when the path is not found.
std::int32_t QueryFileSize(const char* path);
// 1 when something is at the path, also when it cannot be reached (a link
// that loops): opening it then fails and says why, where a missing file is
// quietly passed over.
int FileExists(const char* path);
// What is at a path, for callers that must leave all but their own files
// where they are: Other is a folder, a FIFO, a device, or what cannot be
// reached (a link that loops).
enum class PathHolds { Nothing, File, Other };
PathHolds WhatPathHolds(const char* path);
// origin 0, 1, 2: seek from the beginning, the current position, the end by
// offset; any other origin reads from the start. Returns bytes read; 0 when
// the file cannot be opened. Fewer than count: GetLastError says why, the
// open's or the read's fault, or ERROR_HANDLE_EOF when the file ended first.
std::uint32_t ReadFileRange(const char* path, void* buffer, int origin, std::int32_t offset, std::uint32_t count);
// A new local-heap block of size + extra bytes holding the whole file (the
// extra bytes are not initialised), or null when the file is missing, cannot
// be read in full, is 2 GiB or larger, or memory runs out; GetLastError then
// says which (common/last_error_text.h). Free it with LocalFree.
void* ReadWholeFile(const char* path, std::uint32_t* size, std::uint32_t extra);
// createNew 1 replaces the file, else it is opened or created. Returns bytes
// written; 0 when the file cannot be opened.
std::uint32_t WriteFileAt(const char* path, const void* data, int origin, std::int32_t offset, std::uint32_t count,
                          int createNew);
// Replaces the file's contents with count bytes as one step: they are
// written to path + ".tmp", flushed to the medium and moved over the file, so
// a failed write or a power cut leaves the old file or the new, never an
// empty or partial one. A file reached through a link is replaced where the
// link leads (its temporary file beside it there), so the link stays.
// Returns 1 on success; on failure the file is as it was and the temporary
// file is gone. failure (if given) receives the step that failed and the
// system's reason ("writing the temporary file failed: File too large"), or
// is emptied.
int ReplaceWholeFile(const char* path, const void* data, std::uint32_t count, std::string* failure = nullptr);
// The path as the file system names it (the folder the host layer resolved,
// '/' separators, UTF-8), for messages: a user can open that path, not the
// device form. The device form when it does not convert.
std::string MessagePath(const char* path);
// The folder the program was started from, in the device form with its
// trailing backslash (the whole path when it holds none).
std::string ProgramFolderFromModule();
