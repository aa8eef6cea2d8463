// The calling thread's last error, as whoever runs the program is told it.
#pragma once

#include <string>

#include "host/base/win_types.h"

// The system's text for the last error ("No space left on device"), or
// "error N" for a code without one.
std::string LastErrorText();
// The same for an error kept from earlier.
std::string ErrorText(DWORD error);
// Whether the last failed open or find met no file at the path (nor a folder
// on the way): a missing file, no fault to report where a file is optional.
bool LastErrorIsMissingFile();
