// Loading a sound into a slot: finding its file (archive entry or loose file,
// ".mp3" or ".ogg"), opening its stream and setting the channel up.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "common/last_error_text.h"
#include "common/sjis_string.h"
#include "engine/archive/archive_reader.h"
#include "engine/runtime/engine_clock.h"
#include "engine/runtime/file_helpers.h"
#include "engine/sound/decoder_plugins.h"
#include "engine/sound/ogg_stream_end.h"
#include "engine/sound/sound_mixer.h"
#include "host/base/diagnostics.h"
#include "host/files/file_api.h"
#include "host/memory/memory_api.h"

namespace {

constexpr std::size_t kNameBytes = 64;
constexpr std::uint32_t kWorkSlack = 8;

// The name with the text from its last dot (Shift-JIS aware) replaced by
// extension, or with extension appended when it has no dot.
std::string WithExtension(const char* name, const char* extension) {
  const char* dot = StrFindLast(name, '.');
  std::string base = dot ? std::string(name, static_cast<std::size_t>(dot - name)) : std::string(name);
  return base + extension;
}

// Whether a loose file can be read: opened (which refuses what is not a
// regular file, without blocking), or read whole into image when readWhole
// is set. GetLastError says why not.
bool Readable(const std::string& path, int readWhole, void** image, std::uint32_t* imageBytes) {
  if (readWhole) {
    *image = ReadWholeFile(path.c_str(), imageBytes, 0);
    return *image != nullptr;
  }
  const HANDLE file = CreateFileW(AnsiToWideStatic(path.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Why a stream of the form did not open, when its plug-in is not there.
std::string UnloadedPluginNote(bool ogg) {
  if (ogg ? OggPluginReady() : Mp3PluginReady()) return "";
  return std::string(": the ") + (ogg ? kOggPluginKind : kMp3PluginKind) + " decoder plug-in is not loaded";
}

}  // namespace

std::unique_ptr<CSoundChannel> CSoundMixer::CreateChannel(std::uint32_t bytes, bool ogg) {
  std::unique_ptr<CSoundChannel> channel(new (std::nothrow) CSoundChannel);
  if (!channel) return nullptr;
  channel->work.reset(new (std::nothrow) std::uint8_t[bytes + kWorkSlack]());
  if (!channel->work) return nullptr;
  channel->workBytes = bytes;
  channel->state = kChannelIdle;
  channel->oggFlag = ogg ? 1 : 0;
  if (ogg) {
    channel->ogg.reset(new (std::nothrow) COggStream);
  } else {
    channel->mp3.reset(new (std::nothrow) CMp3Stream);
  }
  if (!channel->ogg && !channel->mp3) return nullptr;
  return channel;
}

std::unique_ptr<CSoundChannel> CSoundMixer::LoadChannel(const char* name, const std::string& folder,
                                                        CArchiveReader* archive, int readWhole, std::string* why) {
  const char* extensions[2] = {".mp3", ".ogg"};
  if (oggFirst_ == 1) std::swap(extensions[0], extensions[1]);
  const bool fromArchive = !folder.empty() && folder.back() != '\\';
  void* image = nullptr;
  std::uint32_t imageBytes = 0;
  std::string path;
  std::string file;  // the entry or file name found
  // A file that is there but cannot be read is passed over as a missing one
  // would be, so the other form plays where there is one; the reason is said.
  std::string passedOver;
  bool ogg = false;
  bool found = false;
  for (const char* extension : extensions) {
    const std::string candidate = WithExtension(name, extension);
    if (fromArchive) {
      // Archive entry names live in 64-byte fields.
      if (candidate.size() >= kNameBytes || archive == nullptr) {
        *why = "its name does not fit an archive entry";
        return nullptr;
      }
      image = archive->ReadEntry(folder.c_str(), candidate.c_str(), &imageBytes);
      found = image != nullptr;
    } else {
      path = folder + candidate;
      found = FileExists(path.c_str()) != 0 && Readable(path, readWhole, &image, &imageBytes);
      if (!found && !LastErrorIsMissingFile()) {
        passedOver +=
            (passedOver.empty() ? "\"" : ", and \"") + candidate + "\" cannot be read (" + LastErrorText() + ")";
      }
    }
    if (found) {
      ogg = extension[1] == 'o';
      file = candidate;
      break;
    }
  }
  if (!found) {
    *why = passedOver.empty() ? "no file or archive entry holds it" : passedOver;
    return nullptr;
  }
  if (!passedOver.empty()) ReportPassedOver(name, folder, passedOver, file);
  std::unique_ptr<CSoundChannel> channel = CreateChannel(bufferBytes_, ogg);
  if (!channel) {
    if (image != nullptr) LocalFree(image);
    *why = "there is no memory for it";
    return nullptr;
  }
  channel->sourceData = image;
  const auto* bytes = static_cast<const std::uint8_t*>(image);
  if (image != nullptr) {
    if (ogg)
      channel->ogg->OpenMemory(bytes, imageBytes);
    else
      channel->mp3->OpenMemory(bytes, imageBytes);
  } else {
    if (ogg)
      channel->ogg->OpenFile(path, 0, 0);
    else
      channel->mp3->OpenFile(path, 0, 0);
  }
  const WAVEFORMATEX format = ogg ? channel->ogg->GetFormat() : channel->mp3->GetFormat();
  // Only 16-bit mono and stereo are mixed; anything else (a stream that could
  // not open has no channels) is refused.
  if (format.nChannels < 1) {
    *why = "\"" + file + "\" cannot be decoded" + UnloadedPluginNote(ogg);
    return nullptr;
  }
  if (format.nChannels > 2 || format.wBitsPerSample != 16) {
    *why = "\"" + file + "\" is not a 16-bit mono or stereo sound";
    return nullptr;
  }
  channel->sourceFormat = {WAVE_FORMAT_PCM, format.nChannels, format.nSamplesPerSec, 0, 4, 16, 0};
  StrCopy(channel->name, name);
  channel->shownFolder = MessagePath(folder.c_str());
  channel->file = file;
  if (ogg) ReportCutOggStream(name, folder, file, bytes, imageBytes, path);
  return channel;
}

void CSoundMixer::ReportPassedOver(const char* name, const std::string& folder, const std::string& passedOver,
                                   const std::string& played) {
  if (!passedOverSaid_.insert(folder + '/' + name).second) return;
  DiagnosticLine("sound \"%s\" in \"%s\": %s; \"%s\" plays instead", name, MessagePath(folder.c_str()).c_str(),
                 passedOver.c_str(), played.c_str());
}

void CSoundMixer::ReportUnplayable(const char* name, const std::string& folder, const std::string& why) {
  // Once a sound: a scene may ask for the same one on every page.
  if (!unplayable_.insert(folder + '/' + name).second) return;
  DiagnosticLine("sound \"%s\" in \"%s\" cannot be played: %s", name, MessagePath(folder.c_str()).c_str(), why.c_str());
}

void CSoundMixer::ReportCutOggStream(const char* name, const std::string& folder, const std::string& file,
                                     const std::uint8_t* image, std::uint32_t imageBytes, const std::string& path) {
  // A sound's end is looked at once: voices and music are played again and
  // again, and a streamed file's tail would be read each time.
  if (!endsChecked_.insert(folder + '/' + name).second) return;
  std::vector<std::uint8_t> read;
  const std::uint8_t* tail = image;
  std::uint32_t size = std::min(imageBytes, kOggLongestPageBytes);
  if (image != nullptr) {
    tail += imageBytes - size;
  } else {
    read.resize(std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(QueryFileSize(path.c_str()), 0)),
                                        kOggLongestPageBytes));
    const auto back = -static_cast<std::int32_t>(read.size());
    // A tail that cannot be read whole tells nothing about the end.
    if (ReadFileRange(path.c_str(), read.data(), 2, back, static_cast<std::uint32_t>(read.size())) != read.size()) {
      return;
    }
    tail = read.data();
    size = static_cast<std::uint32_t>(read.size());
  }
  const char* damage = OggStreamEndDamage(tail, size);
  if (damage == nullptr) return;
  DiagnosticLine("sound \"%s\" in \"%s\": \"%s\" is cut short: %s; it plays up to there", name,
                 MessagePath(folder.c_str()).c_str(), file.c_str(), damage);
}

int CSoundMixer::Play(int slot, const char* name, const std::string& folder, CArchiveReader* archive, int volume,
                      std::uint32_t fadeInMs, int loop, int startNow, int readWhole) {
  if (!ValidSlot(slot) || name == nullptr) return 0;
  StopChannel(slot);
  if (StrLength(name) >= kNameBytes) return 0;
  std::string why;
  std::unique_ptr<CSoundChannel> channel = LoadChannel(name, folder, archive, readWhole, &why);
  if (!channel) {
    ReportUnplayable(name, folder, why);
    return 0;
  }
  channel->loop = loop ? 1 : 0;
  channel->fadePercent = 100;
  channel->fadeIn = channel->fadeOut = 0;
  if (volume >= 0 && volume <= 100) channel->baseVolume = static_cast<std::uint32_t>(volume);
  channel->volume = std::min<std::uint32_t>(100, 100 * channel->baseVolume / 100);
  channel->secondsPerByte = 1.0 / (static_cast<double>(rate_) * 4);
  {
    // The channel enters its slot complete; the refill only ever sees it whole.
    CriticalSectionLock guard(&lock_);
    if (++lastSerial_ == 0) ++lastSerial_;
    channel->serial = lastSerial_;
    slots_[slot] = channel.release();
    if (fadeInMs > 0) FadeIn(slot, fadeInMs);
    if (startNow) StartChannel(slot, loop);
  }
  return 1;
}
