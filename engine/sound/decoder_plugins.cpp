/*
 * Loads the MP3 and Ogg Vorbis decoder libraries and resolves each named entry into a local table.
 * The table is published to its global only when every entry resolved; otherwise the library is
 * freed and the global is left zeroed. A failure is reported once as a diagnostic line with the
 * plug-in's path. Free releases the module and zeroes the table, and the Ready checks test the
 * entries the streams call.
 */
#include "engine/sound/decoder_plugins.h"

#include <cstring>
#include <string>

#include "common/last_error_text.h"
#include "engine/runtime/file_helpers.h"
#include "engine/runtime/plugin_version.h"
#include "host/base/diagnostics.h"
#include "host/module/module_api.h"
#include "host/text/code_page.h"

// All-null tables mean no plug-in, which the Ready checks and the Free functions rely on.
Mp3PluginTable gMp3Plugin{};
OggPluginTable gOggPlugin{};

namespace {

constexpr WCHAR kMp3Library[] = u"Kestrine.ovl";
constexpr WCHAR kOggLibrary[] = u"Tamberwick.ovl";

// Where the loader looks for a plug-in (beside the program), as a user finds it.
std::string PluginPath(LPCWSTR name) {
  char narrow[64] = {};
  // A length of -1 converts the terminating null along with the name.
  WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr);
  return MessagePath((ProgramFolderFromModule() + narrow).c_str());
}

// Said once, as the plug-in is loaded at start-up; the sounds of its kind
// are then refused with it as their reason.
void ReportUnusable(const char* kind, LPCWSTR name, const std::string& why) {
  DiagnosticLine("the %s decoder plug-in %s %s; %s sounds cannot be played", kind, PluginPath(name).c_str(),
                 why.c_str(), kind);
}

HMODULE OpenLibrary(const char* kind, LPCWSTR name) {
  HMODULE module = LoadLibraryW(name);
  if (module == nullptr) module = LoadLibraryExW(name, nullptr, 0);
  // LastErrorText is evaluated as an argument, before ReportUnusable's own calls can change the
  // thread's last error.
  if (module == nullptr) ReportUnusable(kind, name, "cannot be loaded (" + LastErrorText() + ")");
  return module;
}

// Resolves a library's entries one by one, keeping the first one missing.
class EntryResolver {
 public:
  explicit EntryResolver(HMODULE module) : module_(module) {}
  template <typename Fn>
  void operator()(const char* name, Fn* slot) {
    // GetProcAddressW takes a UTF-16 name, so the ASCII entry name is widened byte by byte.
    const std::u16string wide(name, name + std::strlen(name));
    *slot = reinterpret_cast<Fn>(GetProcAddressW(module_, wide.c_str()));
    // Every entry is still tried after a miss, but only the first missing name is kept for the
    // report.
    if (*slot == nullptr && missing_ == nullptr) missing_ = name;
  }
  // Null when every entry was found.
  const char* FirstMissing() const { return missing_; }

 private:
  HMODULE module_;
  const char* missing_ = nullptr;
};

// A library that lacks an entry is let go again: a partly resolved table
// would point into the freed library.
bool KeepOnlyWhole(const char* kind, LPCWSTR name, HMODULE module, const EntryResolver& resolve) {
  if (resolve.FirstMissing() == nullptr) return true;
  // The library is freed before reporting, and the caller discards the local table.
  FreeLibrary(module);
  ReportUnusable(kind, name,
                 std::string("cannot be used: it lacks the entry point \"") + resolve.FirstMissing() + "\"");
  return false;
}

}  // namespace

int LoadMp3Plugin() {
  HMODULE module = OpenLibrary(kMp3PluginKind, kMp3Library);
  if (module == nullptr) return 1;
  Mp3PluginTable table{};
  EntryResolver resolve(module);
  // Each call fills one field of the local table; the global stays untouched until all entries are
  // checked.
  resolve("__mp3_getdecver", &table.getDecVer);
  resolve("__mp3_create", &table.create);
  resolve("__mp3_destroy", &table.destroy);
  resolve("__mp3_predecode", &table.predecode);
  resolve("__mp3_decode", &table.decode);
  // A missing entry still returns 0, because the library was found; the zeroed global marks the
  // plug-in as unused.
  if (!KeepOnlyWhole(kMp3PluginKind, kMp3Library, module, resolve)) {
    gMp3Plugin = {};
    return 0;
  }
  // The module is stored last, so a published table always carries its module.
  table.module = module;
  gMp3Plugin = table;
  return 0;
}

void FreeMp3Plugin() {
  // The table is zeroed either way, so a second Free finds no module and does nothing.
  if (gMp3Plugin.module) FreeLibrary(gMp3Plugin.module);
  gMp3Plugin = {};
}

int LoadOggPlugin() {
  HMODULE module = OpenLibrary(kOggPluginKind, kOggLibrary);
  if (module == nullptr) return 1;
  OggPluginTable table{};
  EntryResolver resolve(module);
  resolve("pcc_ogg_create", &table.create);
  resolve("pcc_ogg_free", &table.free);
  resolve("pcc_ogg_input_memory", &table.inputMemory);
  resolve("pcc_ogg_input_file_open", &table.inputFileOpen);
  resolve("pcc_ogg_input_file_map", &table.inputFileMap);
  resolve("pcc_ogg_pcm_size", &table.pcmSize);
  resolve("pcc_ogg_pcm_format", &table.pcmFormat);
  resolve("pcc_ogg_replay", &table.replay);
  resolve("pcc_ogg_process_frame", &table.processFrame);
  resolve("pcc_ogg_tamber_ver", &table.tamberVer);
  resolve("pcc_ogg_eof", &table.eof);
  resolve("pcc_ogg_suspend", &table.suspend);
  resolve("pcc_ogg_resume", &table.resume);
  if (!KeepOnlyWhole(kOggPluginKind, kOggLibrary, module, resolve)) {
    gOggPlugin = {};
    return 0;
  }
  table.module = module;
  gOggPlugin = table;
  // The buffer starts zeroed and its last byte is forced to null, so the version text is
  // terminated even if the plug-in fills all kOggVersionBytes.
  char version[kOggVersionBytes] = {};
  // The call goes through the global table, which is already published and full at this point.
  gOggPlugin.tamberVer(version);
  version[kOggVersionBytes - 1] = '\0';
  SetOggPluginVersion(version);
  return 0;
}

void FreeOggPlugin() {
  if (gOggPlugin.module) FreeLibrary(gOggPlugin.module);
  gOggPlugin = {};
}

bool Mp3PluginReady() {
  const Mp3PluginTable& t = gMp3Plugin;
  // Only the four entries the stream calls are required; getDecVer may be missing.
  return t.decode && t.create && t.predecode && t.destroy;
}

bool OggPluginReady() {
  const OggPluginTable& t = gOggPlugin;
  // Eight of the thirteen entries are checked; pcmSize, inputFileMap, tamberVer, suspend and
  // resume are not.
  return t.pcmFormat && t.create && t.processFrame && t.eof && t.inputFileOpen && t.replay && t.inputMemory && t.free;
}
