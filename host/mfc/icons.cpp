/*
 * Stands in for icon loading and drawing by writing entries to the host call log.
 */
#include <string>

#include "host/base/call_log.h"
#include "host/mfc/icon_api.h"

HICON LoadIconA(HINSTANCE /*instance*/, UINT resourceId) {
  HostCallLogRecord("LoadIcon(" + std::to_string(resourceId) + ")");
  // The handle is the resource id shifted left by four bits. An id of 0 gives a null handle, which
  // DrawIcon rejects.
  return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(resourceId) << 4);
}

BOOL DrawIcon(HDC /*dc*/, int x, int y, HICON icon) {
  if (!icon) return FALSE;
  HostCallLogRecord("DrawIcon(" + std::to_string(x) + "," + std::to_string(y) + ")");
  return TRUE;
}
