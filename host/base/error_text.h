// The platform's text for an error code, as its error reporting gives it.
#pragma once

#include "host/base/win_types.h"

// The faults the layer keeps apart from the common codes of win_types.h,
// each with a text of its own.
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
// A name longer than the file system keeps.
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
// Here: something at the path that is not a regular file (a FIFO, a device).
inline constexpr DWORD ERROR_BAD_FILE_TYPE = 222;
inline constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
// A path with a file where a folder belongs.
inline constexpr DWORD ERROR_DIRECTORY = 267;
// A folder where a file belongs.
inline constexpr DWORD ERROR_DIRECTORY_NOT_SUPPORTED = 336;
inline constexpr DWORD ERROR_DISK_QUOTA_EXCEEDED = 1295;
// A module that is missing, or whose own dependencies are.
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
// A file in a module's place that is no loadable module (empty, cut, foreign).
inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;

inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
// FormatMessageA's last error for a code without a text.
inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// Only FORMAT_MESSAGE_FROM_SYSTEM (with or without IGNORE_INSERTS) into the
// caller's buffer is served; source, language and arguments are not used.
// Writes the system's text for messageId, without a line end, and returns
// its length; 0 (buffer untouched) when the code has no text here or the
// text does not fit with its terminating zero.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments);
