/*
 * Loads an external MP3 encoder module and drives it through callbacks. The module is found by
 * name or through a path in the registry, and it is unloaded unless all nine entries resolve.
 * EncodeMp3 takes a process-wide lock and fills the global run that the callbacks read from and
 * write through. Run then configures the coder and pulls frames until it finishes, fails or is
 * stopped; afterwards the run is cleared and the caller learns whether every output block was
 * taken.
 */
#include "converter/audio/mp3_encoder.h"

#include <cstring>

#include "host/module/module_api.h"
#include "host/registry/registry_api.h"
#include "host/threads/thread_api.h"

namespace reelpack {
namespace {

struct Mp3Run {
  Mp3PcmSource input;
  // size is the number of input bytes to feed, and position counts the bytes already requested.
  std::uint32_t size = 0;
  std::uint32_t position = 0;
  TrackSink* output = nullptr;
  // Set once the sink rejects a block, after which all later output is dropped.
  bool outputRefused = false;
};

// The callbacks take no context argument, so they reach the run through this global.
Mp3Run g_run;

// Encodings take turns: the run above is the only one.
CRITICAL_SECTION* RunLock() {
  // Created on the first call and never deleted.
  static CRITICAL_SECTION* lock = [] {
    static CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    return &section;
  }();
  return lock;
}

constexpr std::uint32_t kPathBytes = 1024;

HMODULE LoadFromRegistryPath() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMp3EncoderRegistryKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  char path[kPathBytes] = {};
  DWORD type = 0;
  // One byte short of the buffer, so a value stored without a terminator still ends at the zeroed
  // last byte.
  DWORD bytes = kPathBytes - 1;
  const LONG read =
      RegQueryValueExA(key, kMp3EncoderRegistryValue, nullptr, &type, reinterpret_cast<BYTE*>(path), &bytes);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return nullptr;
  // Only a string value is used as the path.
  return LoadLibraryA(path);
}

template <typename Entry>
bool Resolve(HMODULE module, const char* name, Entry* entry) {
  *entry = reinterpret_cast<Entry>(GetProcAddress(module, name));
  return *entry != nullptr;
}

}  // namespace

void BeginMp3Run(const Mp3PcmSource& pcm, std::uint32_t size, TrackSink* mp3) {
  // Starts with nothing read and no refusal.
  g_run = Mp3Run{pcm, size, 0, mp3, false};
}

bool EndMp3Run() {
  const bool taken = !g_run.outputRefused;
  // Clearing the run drops the source and sink, so no callback can reach them after the run ends.
  g_run = Mp3Run{};
  return taken;
}

std::int32_t Mp3ReadInput(void* buffer, std::uint32_t n) {
  // Returns 1 once size bytes have been requested, otherwise 0. For example, with size 10000,
  // position 9000 and n 4096, 1000 bytes are requested and the other 3096 are zeroed; position
  // becomes 10000 and the next call returns 1.
  if (g_run.position >= g_run.size) return 1;
  const std::uint32_t left = g_run.size - g_run.position;
  const std::uint32_t wanted = left < n ? left : n;
  // A source that gives less than it promised leaves silence.
  const std::size_t given = g_run.input(static_cast<std::uint8_t*>(buffer), wanted);
  std::memset(static_cast<std::uint8_t*>(buffer) + given, 0, n - given);
  g_run.position += wanted;
  return 0;
}

std::int32_t Mp3WriteOutput(const void* data, std::uint32_t n) {
  // Empty blocks are ignored. The result is always 0, so a refusal shows only through
  // outputRefused.
  if (data != nullptr && n > 0 && !g_run.outputRefused) {
    g_run.outputRefused = !g_run.output->Put(static_cast<const std::uint8_t*>(data), n);
  }
  return 0;
}

int CMp3Encoder::LoadMp3Encoder() {
  if (module_ != nullptr) return 0;
  module_ = LoadLibraryA(kMp3EncoderModule);
  if (module_ == nullptr) module_ = LoadFromRegistryPath();
  if (module_ == nullptr) return kMp3EncoderMissing;
  // A module missing any entry is unloaded, which also clears every entry.
  if (!ResolveEntries()) {
    Unload();
    return kMp3EncoderMissing;
  }
  return 0;
}

bool CMp3Encoder::ResolveEntries() {
  Entries& e = entries_;
  // Every lookup runs before any result is checked.
  const bool all[] = {Resolve(module_, "MPGE_initializeWork", &e.initializeWork),
                      Resolve(module_, "MPGE_setConfigure", &e.setConfigure),
                      Resolve(module_, "MPGE_getConfigure", &e.getConfigure),
                      Resolve(module_, "MPGE_detectConfigure", &e.detectConfigure),
                      Resolve(module_, "MPGE_processFrame", &e.processFrame),
                      Resolve(module_, "MPGE_closeCoder", &e.closeCoder),
                      Resolve(module_, "MPGE_endCoder", &e.endCoder),
                      Resolve(module_, "MPGE_getVersion", &e.getVersion),
                      Resolve(module_, "MPGE_getUnitStates", &e.getUnitStates)};
  for (bool resolved : all) {
    if (!resolved) return false;
  }
  return true;
}

void CMp3Encoder::Unload() {
  if (module_ != nullptr) FreeLibrary(module_);
  module_ = nullptr;
  entries_ = Entries{};
}

Mp3Outcome CMp3Encoder::EncodeMp3(const Mp3PcmSource& pcm, const WAVEFORMATEX& target, std::uint32_t size,
                                  TrackSink* mp3, const StopCheck& stop) {
  // Checked before taking the lock, so an unloaded encoder fails at once.
  if (module_ == nullptr) return Mp3Outcome::NotLoaded;
  CriticalSectionLock lock(RunLock());
  BeginMp3Run(pcm, size, mp3);
  const Mp3Outcome outcome = Run(target, size, stop);
  // A refused block overrides any outcome, including Encoded and Stopped.
  return EndMp3Run() ? outcome : Mp3Outcome::NotTaken;
}

Mp3Outcome CMp3Encoder::Run(const WAVEFORMATEX& target, std::uint32_t size, const StopCheck& stop) {
  const Entries& e = entries_;
  e.initializeWork();
  Mp3InputDesc input{&Mp3ReadInput, size, 16, target.nSamplesPerSec, target.nChannels};
  e.setConfigure(kGogoInput, kGogoInputByFunction, reinterpret_cast<std::uintptr_t>(&input));
  e.setConfigure(kGogoOutput, kGogoOutputByFunction, reinterpret_cast<std::uintptr_t>(&Mp3WriteOutput));
  e.setConfigure(9, 1, 0);
  e.setConfigure(8, 0, 0);
  e.setConfigure(10, 1, 0);
  // One channel selects mono; any other count selects joint stereo.
  e.setConfigure(kGogoChannelMode, target.nChannels != 1 ? kGogoJointStereo : kGogoMono, 0);
  e.setConfigure(kGogoBitRate, kbps_, 0);
  e.setConfigure(kGogoOutputRate, target.nSamplesPerSec, 0);
  // When the configuration is rejected, only endCoder runs, not closeCoder.
  if (e.detectConfigure() != kGogoNoError) {
    e.endCoder();
    return Mp3Outcome::Refused;
  }
  Mp3Outcome outcome = Mp3Outcome::Encoded;
  for (;;) {
    // Stop is checked before each frame, so a stop already requested ends the run before the first
    // frame.
    if (StopRequested(stop)) {
      outcome = Mp3Outcome::Stopped;
      break;
    }
    const std::uint32_t frame = e.processFrame();
    // Ends at the first refused block; EncodeMp3 then reports NotTaken.
    if (g_run.outputRefused) break;
    if (frame == kGogoNoError) continue;
    // kGogoFinished keeps Encoded; any other code marks the run Failed.
    if (frame != kGogoFinished) outcome = Mp3Outcome::Failed;
    break;
  }
  e.closeCoder();
  e.endCoder();
  return outcome;
}

}  // namespace reelpack
