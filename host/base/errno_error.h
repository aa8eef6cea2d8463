// Internal to the host layer: the platform error code for a Linux errno.
#pragma once

#include "host/base/error_text.h"
#include "host/base/win_types.h"

// A path whose links lead round in a loop (the platform's code for a name it
// cannot resolve).
inline constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

DWORD HostErrorFromErrno(int error);
// The errno whose text stands for a platform error code; 0 for a code
// without one.
int HostErrnoForError(DWORD error);
// Sets the last error from errno; for the failure paths of Linux calls.
void HostSetLastErrorFromErrno();
