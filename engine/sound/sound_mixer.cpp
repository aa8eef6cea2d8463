/*
 * Runs the device side of the mixer and the main thread's channel controls, all under the
 * re-entrant lock. Open opens the wave-out device and queues three silent buffers, and the
 * driver's completions of those buffers drive the refill. Close and Suspend take the device out
 * under the lock, then reset and close it outside the lock. Stopping marks a channel and waits
 * until the refill frees it, or frees it directly when there is no device. Fades, volume and
 * position calls edit the channel records in their slots.
 */
#include "engine/sound/sound_mixer.h"

#include <algorithm>
#include <new>

#include "engine/runtime/engine_clock.h"
#include "engine/runtime/runtime_globals.h"
#include "host/memory/memory_api.h"

namespace {

constexpr std::uint32_t kFallbackRate = 22050;
constexpr int kSuspendCloseTries = 10;
constexpr DWORD kSuspendRetryMs = 100;
constexpr int kCloseTries = 8;
constexpr DWORD kCloseRetryMs = 50;

// Output is always 16-bit stereo, so each frame is 4 bytes: at 44,100 Hz that is 176,400 bytes a
// second.
WAVEFORMATEX OutputFormat(std::uint32_t rate) { return {WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0}; }

}  // namespace

// The streams close before sourceData is freed because a memory-image stream reads from it.
CSoundChannel::~CSoundChannel() {
  if (mp3) mp3->Close();
  mp3.reset();
  if (ogg) ogg->Free();
  ogg.reset();
  if (sourceData != nullptr) LocalFree(sourceData);
}

CSoundMixer::CSoundMixer() : scratch_(new std::uint8_t[kScratchBytes]()) { InitializeCriticalSection(&lock_); }

CSoundMixer::~CSoundMixer() {
  Close();
  DeleteCriticalSection(&lock_);
}

void CSoundMixer::OpenDevice() {
  // The driver calls WaveCallback with this mixer as its instance value.
  const DWORD_PTR callback = reinterpret_cast<DWORD_PTR>(&CSoundMixer::WaveCallback);
  const DWORD_PTR instance = reinterpret_cast<DWORD_PTR>(this);
  WAVEFORMATEX format = OutputFormat(rate_);
  if (waveOutOpen(&device_, WAVE_MAPPER, &format, callback, instance, CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    rate_ = kFallbackRate;
    format = OutputFormat(rate_);
    // Without a device the mixer runs silent: nothing is queued.
    if (waveOutOpen(&device_, WAVE_MAPPER, &format, callback, instance, CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
      device_ = nullptr;
    }
  }
  // The rate passed on is the one kept, 22,050 Hz even when no device opened.
  SetOutputRate(static_cast<std::int32_t>(rate_));
}

void CSoundMixer::QueueSilentBuffers() {
  if (device_ == nullptr) return;
  // The all-ones value means no volume was ever set; otherwise a device opened anew, as after
  // Resume, gets the stored volume.
  if (deviceVolume_ != 0xFFFFFFFFu) waveOutSetVolume(device_, deviceVolume_);
  for (int i = 0; i < kBuffers; ++i) {
    // A failed allocation leaves that header cleared and unqueued, so fewer buffers circulate.
    buffers_[i].reset(new (std::nothrow) char[bufferBytes_]());
    headers_[i] = {};
    if (!buffers_[i]) continue;
    headers_[i].lpData = buffers_[i].get();
    headers_[i].dwBufferLength = bufferBytes_;
    // dwUser records which of the three buffers a header belongs to.
    headers_[i].dwUser = static_cast<DWORD_PTR>(i);
    waveOutPrepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
    waveOutWrite(device_, &headers_[i], sizeof(WAVEHDR));
  }
}

std::uint32_t CSoundMixer::Open(std::uint32_t rate, std::uint32_t half) {
  CriticalSectionLock guard(&lock_);
  // A second Open returns the current rate without reopening, and none succeeds once closing.
  if (device_ != nullptr || closing_) return rate_;
  rate_ = rate;
  OpenDevice();
  // Both sizes hold about 116 ms: 20,480 bytes at 44,100 Hz (176,400 bytes a second), or 10,240
  // bytes at 22,050 Hz.
  const std::uint32_t full = rate_ == kFallbackRate ? 10240 : 20480;
  bufferBytes_ = half ? full / 2 : full;
  QueueSilentBuffers();
  return rate_;
}

CSoundMixer::DetachedDevice CSoundMixer::DetachDevice() {
  DetachedDevice detached;
  detached.device = device_;
  device_ = nullptr;
  for (int i = 0; i < kBuffers; ++i) {
    // The headers stop pointing into buffers that now belong to the detached record.
    headers_[i].lpData = nullptr;
    detached.buffers[i] = std::move(buffers_[i]);
  }
  return detached;
}

void CSoundMixer::ShutDevice(DetachedDevice detached, int closeTries, DWORD retryMs) {
  if (detached.device == nullptr) return;
  // Reset hands queued buffers back first; close can still fail while the driver holds them, hence
  // the retries with sleeps.
  waveOutReset(detached.device);
  for (int attempt = 0; attempt < closeTries; ++attempt) {
    if (waveOutClose(detached.device) == MMSYSERR_NOERROR) break;
    Sleep(retryMs);
  }
  // The buffers go with the detached record; a device that would not close is
  // dropped anyway, and its late callbacks find it is no longer the mixer's.
}

void CSoundMixer::Close() {
  {
    CriticalSectionLock guard(&lock_);
    if (closing_) return;
  }
  // Channels are stopped while the device may still refill, so each one waits to be freed by the
  // refill or is freed directly.
  StopAll();
  DetachedDevice detached;
  {
    CriticalSectionLock guard(&lock_);
    // From here on, Open, Suspend and Resume do nothing.
    closing_ = 1;
    detached = DetachDevice();
  }
  ShutDevice(std::move(detached), kCloseTries, kCloseRetryMs);
}

void CSoundMixer::Suspend() {
  DetachedDevice detached;
  {
    CriticalSectionLock guard(&lock_);
    if (suspended_ || closing_) return;
    suspended_ = 1;
    detached = DetachDevice();
    for (CSoundChannel* channel : slots_) {
      if (channel == nullptr) continue;
      // Each MP3 stream lets go of its file and each Ogg decoder is suspended; the channels stay
      // in their slots.
      if (channel->mp3) channel->mp3->Unmap();
      if (channel->ogg) channel->ogg->Suspend();
    }
  }
  ShutDevice(std::move(detached), kSuspendCloseTries, kSuspendRetryMs);
}

void CSoundMixer::Resume() {
  CriticalSectionLock guard(&lock_);
  if (!suspended_ || closing_) return;
  suspended_ = 0;
  for (CSoundChannel* channel : slots_) {
    if (channel == nullptr) continue;
    if (channel->mp3) channel->mp3->Remap();
    if (channel->ogg) channel->ogg->Resume();
    // The new device counts its position from 0.
    channel->lastDevicePosition = 0;
  }
  // The buffer size stays, so the surviving channels' work buffers still fit.
  OpenDevice();
  QueueSilentBuffers();
}

int CSoundMixer::StartChannel(int slot, int loop) {
  if (!ValidSlot(slot)) return 0;
  CriticalSectionLock guard(&lock_);
  CSoundChannel* channel = slots_[slot];
  // Starting an already-playing channel changes nothing, neither loop nor mixedBuffers.
  if (channel != nullptr && channel->state != kChannelPlaying) {
    channel->state = kChannelPlaying;
    channel->started = 1;
    channel->loop = loop ? 1 : 0;
    channel->mixedBuffers = -2;
  }
  return 0;
}

void CSoundMixer::StopChannel(int slot) {
  if (!ValidSlot(slot)) return;
  CSoundChannel* channel;
  {
    CriticalSectionLock guard(&lock_);
    channel = slots_[slot];
    if (channel == nullptr) return;
    // The mark is set under the lock, but the wait runs outside it so the refill can take the lock
    // and free the channel.
    channel->state = kChannelStopRequested;
  }
  StopAndWait(slot, channel);
}

std::uint32_t CSoundMixer::GetChannelSerial(int slot) {
  if (!ValidSlot(slot)) return 0;
  CriticalSectionLock guard(&lock_);
  return slots_[slot] != nullptr ? slots_[slot]->serial : 0;
}

void CSoundMixer::StopChannelSerial(int slot, std::uint32_t serial) {
  if (!ValidSlot(slot) || serial == 0) return;
  CSoundChannel* channel;
  {
    CriticalSectionLock guard(&lock_);
    channel = slots_[slot];
    if (channel == nullptr || channel->serial != serial) return;
    channel->state = kChannelStopRequested;
  }
  StopAndWait(slot, channel);
}

// Polls every millisecond until the slot no longer holds this record, whether freed by the refill
// or replaced; with no device it frees the record itself.
void CSoundMixer::StopAndWait(int slot, CSoundChannel* channel) {
  for (;;) {
    {
      CriticalSectionLock guard(&lock_);
      if (slots_[slot] != channel) return;
      if (device_ == nullptr) {
        ReleaseChannel(slot);
        return;
      }
    }
    Sleep(1);
  }
}

void CSoundMixer::StopAll() {
  for (int slot = 0; slot < kSoundChannelCount; ++slot) StopChannel(slot);
}

int CSoundMixer::FadeIn(int slot, std::uint32_t ms) {
  if (!ValidSlot(slot)) return 1;
  CriticalSectionLock guard(&lock_);
  if (CSoundChannel* channel = slots_[slot]) {
    // Only the fade's start and length are set here; the percentage is stepped from fadeStart by
    // the refill.
    channel->fadePercent = 0;
    channel->fadeIn = 1;
    channel->fadeOut = 0;
    channel->fadeStart = GetClockMs();
    channel->fadeDuration = ms;
  }
  return 1;
}

int CSoundMixer::FadeOut(int slot, std::uint32_t ms) {
  if (!ValidSlot(slot)) return 1;
  CriticalSectionLock guard(&lock_);
  if (CSoundChannel* channel = slots_[slot]) {
    channel->fadePercent = 100;
    channel->fadeIn = 0;
    channel->fadeOut = 1;
    channel->fadeStart = GetClockMs();
    channel->fadeDuration = ms;
  }
  return 1;
}

CSoundChannel* CSoundMixer::GetChannel(int slot) {
  if (!ValidSlot(slot)) return nullptr;
  CriticalSectionLock guard(&lock_);
  return slots_[slot];
}

int CSoundMixer::SetChannelVolume(CSoundChannel* channel, std::uint32_t volume) {
  CriticalSectionLock guard(&lock_);
  // The refill may have freed the record since the caller looked it up.
  if (channel == nullptr || std::find(slots_.begin(), slots_.end(), channel) == slots_.end()) return 1;
  // An out-of-range volume keeps the old base but still recomputes: fadePercent 50 with base 80
  // gives 40.
  if (volume <= 100) channel->baseVolume = volume;
  channel->volume = std::min<std::uint32_t>(100, channel->fadePercent * channel->baseVolume / 100);
  return 1;
}

void CSoundMixer::SetSlotVolume(int slot, std::uint32_t volume) {
  if (!ValidSlot(slot)) return;
  CriticalSectionLock guard(&lock_);
  // The lock is re-entrant, so SetChannelVolume can take it again here.
  SetChannelVolume(slots_[slot], volume);
}

std::int32_t CSoundMixer::GetPlayPosition(int slot) {
  if (!ValidSlot(slot)) return -1;
  CriticalSectionLock guard(&lock_);
  CSoundChannel* channel = slots_[slot];
  if (channel == nullptr || channel->state != kChannelPlaying) return -1;
  if (!channel->positionKnown) return 0;
  // A closed device has no position: the count stands still meanwhile.
  if (device_ != nullptr) {
    const std::uint32_t position = DevicePosition();
    // Unsigned subtraction survives wrap-around: from 0xFFFFFF00 to 0x100 adds 0x200 bytes.
    channel->playedBytes += static_cast<std::uint32_t>(position - channel->lastDevicePosition);
    channel->lastDevicePosition = position;
  }
  if (channel->playedBytes <= 0) return 0;
  // With secondsPerByte at 1/176,400, 176,400 played bytes give 1,000 ms.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<double>(channel->playedBytes) * channel->secondsPerByte * 1000.0));
}

std::uint32_t CSoundMixer::DevicePosition() {
  MMTIME time{};
  time.wType = TIME_BYTES;
  // No device or a failed query reads as position 0.
  if (device_ == nullptr || waveOutGetPosition(device_, &time, sizeof time) != MMSYSERR_NOERROR) return 0;
  return time.u.cb;
}

void CSoundMixer::SetDeviceVolume(std::uint32_t level) {
  const std::uint32_t clamped = std::min<std::uint32_t>(level, 65535);
  CriticalSectionLock guard(&lock_);
  // The low word sets the left channel and the high word the right, so a level of 32,768 gives
  // 0x80008000.
  deviceVolume_ = clamped | clamped << 16;
  if (device_ != nullptr) waveOutSetVolume(device_, deviceVolume_);
}

void CSoundMixer::SetOggFirst(std::uint32_t flag) {
  CriticalSectionLock guard(&lock_);
  // Values of 2 or more count as 0, which puts ".mp3" first.
  oggFirst_ = flag >= 2 ? 0 : flag;
}
