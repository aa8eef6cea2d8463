/*
 * Logs each full-screen request; succeeds for a live window unless a test fails it.
 */
#include "host/base/call_log.h"
#include "host/device/shell_api.h"

BOOL SHFullScreen(HWND window, DWORD /*state*/) {
  HostCallLogRecord("SHFullScreen");
  return IsWindow(window) && !HostCallFails("SHFullScreen") ? TRUE : FALSE;
}
