#include "host/base/error_text.h"

#include <cstring>

#include "host/base/errno_error.h"

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*) {
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int error = HostErrnoForError(messageId);
  char text[256];
  // The GNU form: the text may come back in its own storage. Linux has no
  // error of its own for a file that is not a regular one.
  const char* found = messageId == ERROR_BAD_FILE_TYPE ? "Not a regular file"
                      : error != 0                     ? strerror_r(error, text, sizeof text)
                                                       : nullptr;
  if (found == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const std::size_t length = std::strlen(found);
  if (length >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, found, length + 1);
  return static_cast<DWORD>(length);
}
