// How the engine reaches display memory. Each build installs its own access
// before the engine starts: raw frame-buffer access (CE 5, CE 4.2) or the Game
// API's begin/end pair (CE 3).
//
// Every operation that reads or writes display memory (present, paint, direct
// text, the pop-up menu's canvas copies and icon, movie clear, present and
// direct decode) takes beginDraw once, right before its first access, and
// endDraw once after its last; text drawn straight to the display takes one
// pair per glyph, and drawing into a buffer none. A null beginDraw (display
// suspended or closed) means the operation draws nothing and skips endDraw;
// paths with nothing to draw take neither. Every access is cut to the display
// record's size, so a panel smaller than the screen shows the part of the
// screen it holds and nothing outside the panel is touched.
#pragma once

#include "host/device/gapi.h"

class CScreenMode;

struct DisplayAccess {
  void (*readProperties)(GXDisplayProperties* out);
  // Display memory for portrait pixel (0, 0), or null when it cannot be had
  // now; endDraw is called only after a non-null beginDraw.
  void* (*beginDraw)();
  int (*endDraw)();
  void (*detectScreenMode)(CScreenMode* mode);
};

// The access in use; none until a build installs its own (start-up does).
void SetDisplayAccess(const DisplayAccess& access);
const DisplayAccess& GetDisplayAccess();

// A record the engine can draw through: a non-empty panel, 16 bits a pixel
// and non-zero pitches.
bool IsUsableDisplayRecord(const GXDisplayProperties& properties);
// The same, with display memory to draw into.
bool IsUsableDisplay(const GXDisplayProperties& properties, const void* frame);
