// The Ogg Vorbis encoder the converter links in: 16-bit PCM to an Ogg
// Vorbis file, either pulled and pushed in pieces or whole in memory.
#pragma once

#include "host/audio/wave_format.h"
#include "host/base/win_types.h"

// Called between blocks of the encoding; true stops it.
using OggStopCheck = bool (*)(void* context);

// The pieces of an encoding: `read` fills up to `bytes` of PCM and returns
// how many (fewer only at the end of the input); `write` takes the file's
// bytes as they are made and returns FALSE when it cannot (the encoding then
// ends); `stop` may be null. Each gets `context`.
struct OggEncodeStreams {
  DWORD (*read)(void* context, void* buffer, DWORD bytes);
  BOOL (*write)(void* context, const void* data, DWORD bytes);
  OggStopCheck stop;
  void* context;
};

// Encodes PCM in `format` (16-bit, 1 or 2 channels, 8,000 to 96,000 Hz) at
// the Vorbis quality (-0.1 to 1.0, variable bit rate), with a fixed stream
// serial, so equal input gives equal bytes however it is pieced. FALSE for a
// refused format or quality, an encoder that cannot be set up, a write that
// fails, or a stop.
BOOL OggEncodeProcessStream(float quality, const WAVEFORMATEX* format, const OggEncodeStreams& streams);

// The same for *size bytes of PCM in memory, into a LocalAlloc block holding
// the whole file; *size becomes its length. Null and *size 0 on failure.
void* GetOggEncodeProcessMemory(float quality, const WAVEFORMATEX* format, const void* pcm, DWORD* size,
                                OggStopCheck stop = nullptr, void* stopContext = nullptr);
