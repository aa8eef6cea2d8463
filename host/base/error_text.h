// The platform's text for an error code, as its error reporting gives it.
#pragma once

#include "host/base/win_types.h"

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
