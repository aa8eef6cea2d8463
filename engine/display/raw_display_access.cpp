#include "engine/display/raw_display_access.h"

#include "engine/display/screen_mode.h"
#include "engine/runtime/runtime_globals.h"
#include "host/display/display_api.h"

RawFrameBuffer gRawFrameBuffer;

namespace {

// Landscape from the raw panel, high resolution from the system metrics, VGA
// from the engine's screen width.
void DetectRawScreenMode(CScreenMode* mode) {
  RawFrameBuffer raw;
  RawReadFrameBuffer(&raw);
  mode->landscape = raw.width > raw.height ? 1 : 0;
  mode->highResolution = GetSystemMetrics(SM_CXSCREEN) < 480 && GetSystemMetrics(SM_CYSCREEN) < 480 ? 0 : 1;
  mode->vga = GetScreenWidth() >= 640 ? 1 : 0;
}

}  // namespace

bool RawReadFrameBuffer(RawFrameBuffer* raw) {
  RawFrameBufferInfo info{};
  HDC screen = GetDC(nullptr);
  const int read = ExtEscape(screen, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info));
  ReleaseDC(nullptr, screen);
  if (read <= 0) return false;
  raw->format = info.wFormat;
  raw->bitsPerPixel = info.wBPP;
  raw->frame = static_cast<std::uint8_t*>(info.pFramePointer);
  raw->xStride = info.cxStride;
  raw->yStride = info.cyStride;
  raw->width = info.cxPixels;
  raw->height = info.cyPixels;
  return true;
}

void RawGetDisplayProperties(GXDisplayProperties* out) {
  // A failing escape keeps the record of the last call, frame pointer
  // included, so drawing goes on where it went before.
  RawFrameBuffer fresh;
  const bool read = RawReadFrameBuffer(&fresh);
  if (read) gRawFrameBuffer = fresh;
  const RawFrameBuffer& raw = gRawFrameBuffer;
  out->cBPP = raw.bitsPerPixel;
  out->ffFormat = raw.format;
  if (raw.width <= raw.height) {
    out->cxWidth = static_cast<DWORD>(raw.width);
    out->cyHeight = static_cast<DWORD>(raw.height);
    out->cbxPitch = raw.xStride;
    out->cbyPitch = raw.yStride;
  } else {
    // Seen as portrait: stepping by the y pitch walks the panel's columns
    // backwards from the last pixel of the first row. The kept record's
    // pointer is moved already.
    out->cxWidth = static_cast<DWORD>(raw.height);
    out->cyHeight = static_cast<DWORD>(raw.width);
    out->cbxPitch = raw.yStride;
    out->cbyPitch = -raw.xStride;
    if (read && raw.frame) gRawFrameBuffer.frame = raw.frame + static_cast<std::ptrdiff_t>(raw.width - 1) * raw.xStride;
  }
}

void* RawBeginDraw() { return gRawFrameBuffer.frame; }

int RawEndDraw() { return 1; }

const DisplayAccess& RawDisplayAccess() {
  static const DisplayAccess access{RawGetDisplayProperties, RawBeginDraw, RawEndDraw, DetectRawScreenMode};
  return access;
}
