/*
 * Turns Windows error codes into the system's message text, falling back to the number.
 */
#include "common/last_error_text.h"

#include "host/base/error_text.h"
#include "host/base/win_types.h"

std::string LastErrorText() { return ErrorText(GetLastError()); }

std::string ErrorText(DWORD error) {
  char text[256];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text, sizeof text, nullptr);
  // FormatMessageA returns 0 for a code without text, or for text past 256 bytes, which gives
  // "error N".
  return length > 0 ? std::string(text, length) : "error " + std::to_string(error);
}

bool LastErrorIsMissingFile() {
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
}
