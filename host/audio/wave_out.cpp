/*
 * Plays 16-bit PCM through an audio back end picked at open time and hands each finished buffer
 * back to the caller. waveOutWrite copies a buffer, scales it by the device volume, submits it and
 * queues its header with the running byte total at its end. A driver thread per device compares
 * that total with the back end's played-byte count and calls the callback for each buffer reached,
 * with the device lock released during the call. waveOutReset moves queued headers to a hand-back
 * list, which the driver drains first. A registry of open handles is checked by every call, and
 * HostWaveOutSettle, hooked before virtual sleeps, waits for each driver to make an idle pass.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/audio_backend.h"
#include "host/audio/wave_out_api.h"
#include "host/base/diagnostics.h"
#include "host/time/time_api.h"

// One device: the buffers queued on its back end, and the driver thread that
// hands each back to the callback once the back end has played it.
struct HWAVEOUT__ {
  // One written buffer. endByte is compared with the back end's played count: with buffers of 4000
  // and then 2000 bytes, the second is done once 6000 bytes have played.
  struct Queued {
    WAVEHDR* header;
    std::uint64_t endByte;  // submitted-byte count at the buffer's end
  };

  std::unique_ptr<AudioBackend> backend;
  WaveOutCallback callback = nullptr;
  DWORD_PTR instance = 0;
  std::uint16_t channels = 2;

  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable callbackReturned;
  std::condition_variable idlePass;
  // Kept in write order; the driver looks only at the front, so buffers come back in the order
  // written.
  std::deque<Queued> queue;
  std::deque<WAVEHDR*> handedBack;  // by a reset, callbacks still to come
  // Bytes submitted since the open. A reset re-bases it to the played count, so later endBytes
  // line up with PlayedBytes again.
  std::uint64_t submitted = 0;
  // The played count at the last reset; waveOutGetPosition subtracts it so the position restarts
  // at 0.
  std::uint64_t positionBase = 0;
  // All bits set means both channels at full level; waveOutWrite then skips scaling.
  DWORD volume = 0xFFFFFFFFu;
  bool stop = false;
  // True while the driver runs the callback with the lock released; waveOutClose waits on
  // callbackReturned for it to clear.
  bool inCallback = false;
  // Counts driver passes that found nothing to report; HostWaveOutSettle waits for it to move past
  // the value it saw.
  std::uint64_t idlePasses = 0;
  std::thread driver;
};

namespace {

// A running callback gets this long to return before waveOutClose gives up.
constexpr auto kCloseGrace = std::chrono::milliseconds(50);
// How often the driver thread looks at the clock.
constexpr auto kDriverTick = std::chrono::milliseconds(1);
// The longest a settle waits for one driver's pass.
constexpr auto kSettleBound = std::chrono::seconds(5);

// Shared by all devices and guarded by registryLock: the live handles, and the settings the next
// waveOutOpen reads.
std::mutex registryLock;
std::set<HWAVEOUT> openDevices;
HostAudioDevice chosenDevice = HostAudioDevice::Manual;
std::string capturePath;
unsigned failingOpens = 0;

bool IsOpen(HWAVEOUT device) {
  std::lock_guard guard(registryLock);
  return device != nullptr && openDevices.count(device) != 0;
}

// Each pass reports at most one buffer, handed-back ones first. The lock is released around the
// callback so the callback can call waveOutPrepareHeader or waveOutWrite, which take the same
// lock. When nothing is due, the pass is counted as idle, settle waiters are woken, and the thread
// waits up to one tick or until woken.
void RunDriver(HWAVEOUT device) {
  std::unique_lock guard(device->lock);
  while (!device->stop) {
    WAVEHDR* done = nullptr;
    if (!device->handedBack.empty()) {
      done = device->handedBack.front();
      device->handedBack.pop_front();
    } else if (!device->queue.empty() && device->backend->PlayedBytes() >= device->queue.front().endByte) {
      done = device->queue.front().header;
      device->queue.pop_front();
      done->dwFlags = (done->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    }
    if (done != nullptr) {
      // With no callback, a finished buffer is dropped and the loop looks again at once, without
      // counting an idle pass.
      if (device->callback == nullptr) continue;
      device->inCallback = true;
      guard.unlock();
      device->callback(device, MM_WOM_DONE, device->instance, reinterpret_cast<DWORD_PTR>(done), 0);
      guard.lock();
      device->inCallback = false;
      device->callbackReturned.notify_all();
      continue;
    }
    ++device->idlePasses;
    device->idlePass.notify_all();
    device->wake.wait_for(guard, kDriverTick);
  }
}

// Applies the device volume (left low half, right high half) to 16-bit PCM.
void ApplyVolume(std::vector<std::uint8_t>* bytes, DWORD volume, std::uint16_t channels) {
  // Levels run 0 to 0xFFFF and each sample is scaled by level/0xFFFF: sample 1000 at level 0x8000
  // gives 1000*32768/65535 = 500. In stereo, even sample indexes take the left level and odd ones
  // the right; mono uses the left level only. A trailing odd byte is left as it is.
  const std::uint32_t levels[2] = {volume & 0xFFFF, volume >> 16};
  for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
    const std::uint32_t level = levels[channels == 2 ? (i / 2) % 2 : 0];
    std::int16_t sample;
    std::memcpy(&sample, bytes->data() + i, 2);
    sample = static_cast<std::int16_t>(sample * static_cast<std::int32_t>(level) / 0xFFFF);
    std::memcpy(bytes->data() + i, &sample, 2);
  }
}

// SDL is tried only when chosen. If it cannot open, the manual back end with the capture path is
// used instead, and null is returned only when that fails too.
std::unique_ptr<AudioBackend> OpenBackend(HostAudioDevice kind, const std::string& capture, DWORD rate, WORD channels) {
  if (kind == HostAudioDevice::Sdl) {
    auto sdl = MakeSdlAudioBackend();
    if (sdl->Open(rate, channels)) return sdl;
    DiagnosticLine("audio: SDL audio cannot open, playing on the manual device");
  }
  auto manual = MakeManualAudioBackend(capture);
  if (!manual->Open(rate, channels)) return nullptr;
  return manual;
}

}  // namespace

// Arguments are checked before any setting is read. A pending forced failure is used up even when
// the device kind would have failed anyway.
MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  if (device == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  *device = nullptr;
  if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (flags != CALLBACK_FUNCTION && flags != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
  if (format->wFormatTag != WAVE_FORMAT_PCM || format->wBitsPerSample != 16 || format->nChannels < 1 ||
      format->nChannels > 2 || format->nSamplesPerSec == 0) {
    return WAVERR_BADFORMAT;
  }
  HostAudioDevice kind;
  std::string capture;
  {
    std::lock_guard guard(registryLock);
    if (failingOpens > 0) {
      // Each refused open uses up one of the count set by HostWaveOutFailOpens.
      --failingOpens;
      return MMSYSERR_NODRIVER;
    }
    kind = chosenDevice;
    capture = capturePath;
  }
  if (kind == HostAudioDevice::FailOpen) return MMSYSERR_NODRIVER;
  auto backend = OpenBackend(kind, capture, format->nSamplesPerSec, format->nChannels);
  if (!backend) return MMSYSERR_NODRIVER;
  auto* opened = new HWAVEOUT__;
  opened->backend = std::move(backend);
  // With CALLBACK_NULL the pointer stays null, so the driver finishes buffers without reporting
  // them.
  opened->callback = flags == CALLBACK_FUNCTION ? reinterpret_cast<WaveOutCallback>(callback) : nullptr;
  opened->instance = instance;
  opened->channels = format->nChannels;
  {
    std::lock_guard guard(registryLock);
    openDevices.insert(opened);
  }
  // The handle is registered before the thread starts, so IsOpen and HostWaveOutSettle see it from
  // its first pass.
  opened->driver = std::thread(RunDriver, opened);
  HostClockAddBeforeVirtualSleep(HostWaveOutSettle);
  *device = opened;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
  if (!IsOpen(device)) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR) || header->lpData == nullptr) return MMSYSERR_INVALPARAM;
  std::lock_guard guard(device->lock);
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
  if (!IsOpen(device)) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard guard(device->lock);
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

// The data is copied before scaling, so the caller's buffer keeps its original samples. endByte is
// the total including this buffer: after writes of 4000 and 2000 bytes it is 4000, then 6000.
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
  if (!IsOpen(device)) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR) || header->lpData == nullptr) return MMSYSERR_INVALPARAM;
  std::lock_guard guard(device->lock);
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  // Flags change only after every check has passed, so a refused write leaves the header as it
  // was.
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  std::vector<std::uint8_t> bytes(header->lpData, header->lpData + header->dwBufferLength);
  if (device->volume != 0xFFFFFFFFu) ApplyVolume(&bytes, device->volume, device->channels);
  device->backend->Submit(bytes.data(), bytes.size());
  device->submitted += bytes.size();
  device->queue.push_back({header, device->submitted});
  device->wake.notify_all();
  return MMSYSERR_NOERROR;
}

// Headers are marked done here but reported later by the driver, never from inside this call.
// Re-basing submitted to the played count after the flush makes the next write's endByte count
// from what has actually played.
MMRESULT waveOutReset(HWAVEOUT device) {
  if (!IsOpen(device)) return MMSYSERR_INVALHANDLE;
  std::lock_guard guard(device->lock);
  device->backend->Flush();
  device->submitted = device->backend->PlayedBytes();
  device->positionBase = device->submitted;
  for (const auto& queued : device->queue) {
    queued.header->dwFlags = (queued.header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    device->handedBack.push_back(queued.header);
  }
  device->queue.clear();
  device->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  if (!IsOpen(device)) return MMSYSERR_INVALHANDLE;
  {
    std::unique_lock guard(device->lock);
    // The driver thread cannot join itself, so a close from inside the callback is refused.
    if (std::this_thread::get_id() == device->driver.get_id()) return WAVERR_STILLPLAYING;
    device->callbackReturned.wait_for(guard, kCloseGrace, [&] { return !device->inCallback; });
    // The close is refused while a callback runs past the grace period or while buffers are still
    // queued, so the caller must reset or wait first.
    if (device->inCallback || !device->queue.empty()) return WAVERR_STILLPLAYING;
    // Buffers handed back by a reset whose callbacks have not come yet are
    // not reported any more: nothing may call back after a close.
    device->handedBack.clear();
    device->stop = true;
    device->wake.notify_all();
  }
  // Joined after the lock is dropped, because the driver needs the lock to see stop.
  device->driver.join();
  {
    std::lock_guard guard(registryLock);
    // The handle leaves the registry before it is deleted, so later calls with it fail IsOpen.
    openDevices.erase(device);
  }
  device->backend->Close();
  delete device;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT timeSize) {
  if (!IsOpen(device)) return MMSYSERR_INVALHANDLE;
  if (time == nullptr || timeSize < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  std::lock_guard guard(device->lock);
  const std::uint64_t played = device->backend->PlayedBytes();
  time->wType = TIME_BYTES;
  // Clamped at 0 if the played count is below the base, then cut to 32 bits.
  time->u.cb = static_cast<DWORD>(played > device->positionBase ? played - device->positionBase : 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) {
  if (!IsOpen(device)) return MMSYSERR_INVALHANDLE;
  std::lock_guard guard(device->lock);
  // Takes effect only on later writes; data already submitted keeps the level it was scaled with.
  device->volume = volume;
  return MMSYSERR_NOERROR;
}

void HostAudioSetDevice(HostAudioDevice device) {
  std::lock_guard guard(registryLock);
  chosenDevice = device;
}

void HostAudioSetCapture(const std::string& wavPath) {
  std::lock_guard guard(registryLock);
  capturePath = wavPath;
}

void HostWaveOutFailOpens(unsigned count) {
  std::lock_guard guard(registryLock);
  failingOpens = count;
}

// The handles are copied under the registry lock, then each device is waited on with only its own
// lock held. The wait ends on the next idle pass, on stop, or after kSettleBound.
void HostWaveOutSettle() {
  std::vector<HWAVEOUT> devices;
  {
    std::lock_guard guard(registryLock);
    devices.assign(openDevices.begin(), openDevices.end());
  }
  for (HWAVEOUT device : devices) {
    std::unique_lock guard(device->lock);
    // A callback that sleeps cannot wait for its own driver's pass.
    if (std::this_thread::get_id() == device->driver.get_id()) continue;
    const std::uint64_t seen = device->idlePasses;
    device->wake.notify_all();
    // Bounded, so a callback blocked on a lock the sleeper holds delays the
    // run instead of hanging it.
    device->idlePass.wait_for(guard, kSettleBound, [&] { return device->stop || device->idlePasses > seen; });
  }
}
