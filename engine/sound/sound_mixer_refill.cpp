// The refill of one returned buffer, on the device's driver thread.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/last_error_text.h"
#include "engine/runtime/engine_clock.h"
#include "engine/sound/sound_mixer.h"
#include "host/base/diagnostics.h"

namespace {

// memcpy reads the 16-bit sample without needing an aligned int16 access at that byte offset.
std::int16_t LoadSample(const std::uint8_t* at) {
  std::int16_t sample;
  std::memcpy(&sample, at, 2);
  return sample;
}

}  // namespace

// Only MM_WOM_DONE with a header leads to a refill. instance is cast back to the mixer, and param1
// is the WAVEHDR the device has just returned.
void CSoundMixer::WaveCallback(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (message != MM_WOM_DONE || param1 == 0) return;
  reinterpret_cast<CSoundMixer*>(instance)->FillBuffer(device, reinterpret_cast<WAVEHDR*>(param1));
}

// lock_ is held for the whole refill, so Play placing a channel in a slot never interleaves with
// this loop. The buffer is cleared, and then each occupied slot has its fade stepped, is decoded
// into its work buffer and is added in. A channel whose MixChannel returns 0 is deleted here.
void CSoundMixer::FillBuffer(HWAVEOUT device, WAVEHDR* header) {
  CriticalSectionLock guard(&lock_);
  // A device taken out by Suspend or Close (or an older one) is left alone.
  if (device_ == nullptr || device != device_) return;
  // The header is unprepared before lpData is written and prepared again before waveOutWrite.
  waveOutUnprepareHeader(device_, header, sizeof(WAVEHDR));
  if (header->lpData == nullptr) return;
  // Starting from silence lets each channel be added in with saturation.
  std::memset(header->lpData, 0, bufferBytes_);
  // The clock is read once, so every slot's fade steps against the same instant.
  const std::uint32_t now = GetClockMs();
  for (int slot = 0; slot < kSoundChannelCount; ++slot) {
    CSoundChannel* channel = slots_[slot];
    if (channel == nullptr) continue;
    StepFade(channel, now);
    DecodeChannel(channel, bufferBytes_);
    if (MixChannel(header, channel) == 0) ReleaseChannel(slot);
  }
  // While closing_ is set the buffer is not queued again, so the device runs dry.
  if (!closing_) {
    waveOutPrepareHeader(device_, header, sizeof(WAVEHDR));
    waveOutWrite(device_, header, sizeof(WAVEHDR));
  }
}

// Fade-out is checked before fade-in. Volume is baseVolume * fadePercent / 100, capped at 100.
// Example: duration 1000 ms, elapsed 250, baseVolume 80 gives 25% and volume 20 fading in, 75% and
// volume 60 fading out.
void CSoundMixer::StepFade(CSoundChannel* channel, std::uint32_t now) {
  if (!channel->fadeIn && !channel->fadeOut) return;
  // A fade started after this refill read the clock has just begun.
  const std::int32_t signedElapsed = static_cast<std::int32_t>(now - channel->fadeStart);
  // With a duration of 0, elapsed >= duration holds at once, so the divisions below never divide
  // by zero.
  const std::uint64_t elapsed = signedElapsed < 0 ? 0 : static_cast<std::uint32_t>(signedElapsed);
  const std::uint64_t duration = channel->fadeDuration;
  auto level = [channel] {
    channel->volume = std::min<std::uint32_t>(100, channel->baseVolume * channel->fadePercent / 100);
  };
  if (channel->fadeOut) {
    if (elapsed >= duration) {
      // The channel is not deleted here: MixChannel returns 0 for kChannelStopRequested, and
      // FillBuffer releases the slot in this same pass.
      channel->state = kChannelStopRequested;
      channel->fadePercent = 0;
      channel->volume = 0;
      channel->fadeOut = 0;
      return;
    }
    channel->fadePercent = static_cast<std::uint32_t>(100 - elapsed * 100 / duration);
    level();
    return;
  }
  if (elapsed >= duration) {
    channel->fadePercent = 100;
    channel->fadeIn = 0;
  } else {
    channel->fadePercent = static_cast<std::uint32_t>(elapsed * 100 / duration);
  }
  level();
}

// The stream is asked for the source bytes that make bytes of 16-bit stereo output at rate_. Mono
// halves the request, a 44100 source into 22050 output doubles it, and a 22050 source into any
// other rate halves it. Example: 4096 output bytes from mono 22050 at 44100 gives need 1024, and
// 1024 bytes got come back as 4096.
int CSoundMixer::DecodeChannel(CSoundChannel* channel, std::uint32_t bytes) {
  if (channel->state != kChannelPlaying) return 0;
  bytes = std::min(bytes, channel->workBytes);
  std::memset(channel->work.get(), 0, bytes);
  const bool ended = channel->oggFlag ? channel->ogg->IsEnded() != 0 : channel->mp3->IsEnded() != 0;
  // An ended stream goes idle rather than stop-requested, so its slot keeps the channel. Only MP3
  // streams report read faults.
  if (ended) {
    channel->state = kChannelIdle;
    if (!channel->oggFlag && channel->mp3->ReadFault().happened) ReportReadFault(*channel);
    return 0;
  }
  const bool mono = channel->sourceFormat.nChannels == 1;
  const std::uint32_t sourceRate = channel->sourceFormat.nSamplesPerSec;
  std::uint32_t need = mono ? bytes / 2 : bytes;
  if (rate_ == 22050 && sourceRate == 44100) need *= 2;
  if (rate_ != 22050 && sourceRate == 22050) need /= 2;
  const std::uint32_t got = channel->oggFlag ? channel->ogg->ReadPcm(scratch_.get(), need, channel->loop)
                                             : channel->mp3->ReadPcm(scratch_.get(), need, channel->loop);
  std::uint32_t output = mono ? got * 2 : got;
  if (rate_ == 22050 && sourceRate == 44100) output /= 2;
  if (rate_ != 22050 && sourceRate == 22050) output *= 2;
  ConvertToOutput(channel, scratch_.get(), std::min(output, bytes));
  return 1;
}

// A nonzero error means a read failed at offset; an error of 0 means the file shrank after it was
// opened.
void CSoundMixer::ReportReadFault(const CSoundChannel& channel) {
  const Mp3ReadFault& fault = channel.mp3->ReadFault();
  const std::string what = fault.error != 0 ? "could not be read at byte " + std::to_string(fault.offset) + " (" +
                                                  ErrorText(fault.error) + ")"
                                            : "became shorter while it played (" + std::to_string(fault.sizeNow) +
                                                  " bytes, " + std::to_string(fault.sizeAtOpen) + " when it began)";
  DiagnosticLine("sound \"%s\" in \"%s\": \"%s\" %s; the sound ends there", channel.name, channel.shownFolder.c_str(),
                 channel.file.c_str(), what.c_str());
}

// Output is 16-bit stereo. A stereo source already at the copied rate is copied; otherwise output
// frame n reads source frame n * halfSteps / 2, and a mono sample goes to both sides. Example:
// halfSteps 1 reads frames 0,0,1,1 and halfSteps 4 reads 0,2,4,6.
void CSoundMixer::ConvertToOutput(CSoundChannel* channel, const std::uint8_t* pcm, std::uint32_t bytes) {
  std::uint8_t* out = channel->work.get();
  const bool mono = channel->sourceFormat.nChannels == 1;
  const std::uint32_t sourceRate = channel->sourceFormat.nSamplesPerSec;
  // Any rate_ other than 22050 counts as 44100 for the straight copy.
  const std::uint32_t copiedRate = rate_ == 22050 ? 22050 : 44100;
  if (!mono && sourceRate == copiedRate) {
    std::memcpy(out, pcm, bytes);
    return;
  }
  // Source frames per output frame, in halves: 4 drops every second frame,
  // 1 writes each frame twice, 2 takes frame for frame (any other rate too).
  std::uint32_t halfSteps = 2;
  if (rate_ == 22050 && sourceRate == 44100) halfSteps = 4;
  if (rate_ != 22050 && sourceRate == 22050) halfSteps = 1;
  const std::uint32_t sourceBlock = mono ? 2 : 4;
  for (std::uint32_t frame = 0; frame < bytes / 4; ++frame) {
    const std::uint8_t* from = pcm + frame * halfSteps / 2 * sourceBlock;
    std::memcpy(out + frame * 4, from, 2);
    std::memcpy(out + frame * 4 + 2, mono ? from : from + 2, 2);
  }
}

// Only kChannelStopRequested returns 0. Other channels that are not playing keep their slot and
// add nothing. Volume becomes a scale out of 256, so 50 gives 128 and halves each sample, while
// 100 gives 256 and leaves samples as they are. Each sum is clamped to the int16 range.
int CSoundMixer::MixChannel(WAVEHDR* header, CSoundChannel* channel) {
  if (channel->state != kChannelPlaying) return channel->state == kChannelStopRequested ? 0 : 1;
  if (channel->mixedBuffers == 0) {
    // This buffer follows the two queued ahead of it: it begins playing now.
    channel->lastDevicePosition = DevicePosition();
    channel->positionKnown = true;
  }
  ++channel->mixedBuffers;
  const std::int32_t scale = static_cast<std::int32_t>(channel->volume * 256 / 100);
  const std::uint32_t bytes = std::min(bufferBytes_, channel->workBytes);
  auto* out = reinterpret_cast<std::uint8_t*>(header->lpData);
  const std::uint8_t* from = channel->work.get() + channel->readPosition;
  for (std::uint32_t i = 0; i < bytes; i += 2) {
    std::int32_t sample = LoadSample(from + i);
    if (scale < 256) sample = static_cast<std::int16_t>((sample * scale) >> 8);
    const auto mixed = static_cast<std::int16_t>(std::clamp(LoadSample(out + i) + sample, -32768, 32767));
    std::memcpy(out + i, &mixed, 2);
  }
  channel->readPosition += bytes;
  if (channel->readPosition >= channel->workBytes && channel->started) channel->readPosition = 0;
  return 1;
}

// The slot is emptied before the delete. FillBuffer, its caller here, holds lock_.
void CSoundMixer::ReleaseChannel(int slot) {
  CSoundChannel* channel = slots_[slot];
  slots_[slot] = nullptr;
  delete channel;
}
