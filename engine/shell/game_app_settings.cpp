// The settings routine at start-up and the settings' way back to the file
// at exit. What each key means and how it is read is in the rule table.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/format_text.h"
#include "engine/archive/profile_file.h"
#include "engine/runtime/file_helpers.h"
#include "engine/shell/config_rules.h"
#include "engine/shell/game_app.h"
#include "host/base/diagnostics.h"

namespace {

constexpr char kSettingsFile[] = "pelmo.cfg";
constexpr std::uint32_t kHighRate = 44100;
constexpr std::uint32_t kLowRate = 22050;
constexpr std::int32_t kFontListEntries = 15;
// A value that no line of the file can hold: the key is absent.
constexpr char kAbsent[] = "\x01";
// The longest number value looked at when checking the file.
constexpr std::uint32_t kLongestNumberText = 32;
// The longest value the check reads whole, to tell a text that is too long
// from one that is missing.
constexpr std::uint32_t kLongestCheckedText = 65536;
// Settings a missing-settings line names before it only counts.
constexpr std::size_t kMissingNamed = 5;

// The option keys read after the sound device is open, in reading order.
constexpr const char* kOptionKeys[] = {"VOICE_PLAY",     "SE_PLAY",           "PCM",
                                       "MASTER_VOL",     "MUSIC_VOL",         "VOICE_VOL",
                                       "SE_VOL",         "MOV_VOL",           "CHAR_VOICE_01",
                                       "CHAR_VOICE_02",  "CHAR_VOICE_03",     "CHAR_VOICE_04",
                                       "CHAR_VOICE_05",  "CHAR_VOICE_06",     "CHAR_VOICE_07",
                                       "CHAR_VOICE_08",  "CHAR_VOICE_09",     "NAME_CHANGE",
                                       "EFFECT_USE",     "TRANS_MODE",        "MESSAGE_SPEED",
                                       "READ_SKIP",      "LOCK_SKIP",         "MESSAGE_SADOW",
                                       "MESSAGE_AUTO",   "MESSAGE_AUTO_BASE", "MESSAGE_AUTO_ONE",
                                       "KEY_CEN_CTRL",   "KET_CUR_MODE",      "KET_DOUBLE_CLICK",
                                       "LINER_MODE",     "VOICE_AUTOLOCK",    "DISP_FREE_MODE",
                                       "MANA_VOICE_CUT", "VOICE_CUT_MODE",    "MES_LOG_START",
                                       "VGA_QUALITY"};

class SettingsReader {
 public:
  SettingsReader(CGameApp& app, std::string path)
      : app_(app), path_(std::move(path)), shownPath_(MessagePath(path_.c_str())) {}

  // A file the engine wrote holds every written key, numbers where numbers
  // belong. A cut or damaged one still loads, its gaps taking the defaults,
  // so what is missing or unreadable is said once here (a hand-written file
  // of a few keys is told the same, in one line).
  void ReportDamage() {
    if (const char* reason = ProfileReadFailure(path_.c_str())) {
      DiagnosticLine("%s cannot be read (%s); the settings take their defaults, and it is not written over",
                     shownPath_.c_str(), reason);
      return;
    }
    if (!FileExists(path_.c_str())) return;
    std::vector<std::string> missing;
    std::string notNumbers;
    std::uint32_t written = 0;
    for (const ConfigRule& rule : ConfigRules()) {
      if (!rule.written) continue;
      ++written;
      // Texts read whole: one longer than its key takes is there, not missing.
      const std::string text = ReadText(rule, rule.key, kAbsent, rule.textMax != 0 ? kLongestCheckedText : 0);
      if (text == kAbsent) {
        missing.emplace_back(rule.key);
      } else if (rule.textMax != 0 && text.size() > rule.textMax) {
        DiagnosticLine("%s: %s is %zu bytes long, more than the %u it takes; it takes its default", shownPath_.c_str(),
                       rule.key, text.size(), rule.textMax);
      } else if (rule.textMax == 0 && !IsNumber(text)) {
        notNumbers += (notNumbers.empty() ? "" : ", ") + std::string(rule.key) + "=\"" + Shown(text) + "\" (read as " +
                      std::to_string(static_cast<std::int32_t>(ReadNumber(rule))) + ")";
      }
    }
    if (!missing.empty()) {
      std::string named;
      for (std::size_t i = 0; i < std::min(missing.size(), kMissingNamed); ++i) {
        named += (i == 0 ? "" : ", ") + missing[i];
      }
      if (missing.size() > kMissingNamed) named += " and " + std::to_string(missing.size() - kMissingNamed) + " more";
      DiagnosticLine("%s lacks %zu of its %u settings, which take their defaults: %s", shownPath_.c_str(),
                     missing.size(), written, named.c_str());
    }
    if (!notNumbers.empty()) {
      DiagnosticLine("%s has settings that are not numbers: %s", shownPath_.c_str(), notNumbers.c_str());
    }
  }

  void ReadFontList() {
    if (!app_.fontList) app_.fontList = std::make_unique<FontListPort>();
    const ConfigRule& entry = Rule("PUT_LIST_00");
    for (std::int32_t n = 0; n < kFontListEntries; ++n) {
      char key[16];
      FormatText(key, entry.key, n);
      const std::string name = ReadText(entry, key);
      if (name.empty()) break;
      app_.fontList->AddPreferred(name.c_str());
    }
    app_.fontList->EnumerateInstalled();
  }

  void ReadSound() {
    const ConfigRule& half = Rule("SAOUND_HALF");
    const ConfigRule& quality = Rule("SAOUND_QUALITY");
    const std::uint32_t halfBuffers = ReadNumber(half);
    const std::uint32_t rate = app_.mixer->Open(ReadNumber(quality) != 0 ? kHighRate : kLowRate, halfBuffers);
    Store(quality, rate == kHighRate ? 1 : 0);
    Store(half, halfBuffers);
    const ConfigRule& oggFirst = Rule("OGG_USE_LEVEL");
    const std::uint32_t ogg = ReadNumber(oggFirst);
    app_.mixer->SetOggFirst(ogg);
    Store(oggFirst, ogg);
    const ConfigRule& memory = Rule("MEM_STREAM");
    Store(memory, ReadNumber(memory));
    const std::uint32_t deviceVolume = ReadNumber(Rule("DEVICE_VOL"));
    if (deviceVolume >= 1 && deviceVolume <= 65534) app_.mixer->SetDeviceVolume(deviceVolume);
  }

  void ReadOptions() {
    for (const char* key : kOptionKeys) {
      const ConfigRule& rule = Rule(key);
      Store(rule, rule.read == ReadRule::AlwaysZero ? 0 : ReadNumber(rule));
    }
  }

  void ReadMessageFont() {
    const ConfigRule& rule = Rule("MESSAGE_FONT_NAME");
    const std::string name = ReadText(rule, rule.key);
    FontListPort& fonts = *app_.fontList;
    const std::uint32_t index = name.empty() ? 0 : fonts.Find(name.c_str());
    const std::string listed = fonts.Name(index);
    app_.systemMenu->SetMessageFont(app_.options, fonts.Count(), index);
    if (!listed.empty()) app_.services->SetMessageFontFace(listed.c_str());
  }

  void ReadKeyBindings() {
    for (const ConfigRule& rule : ConfigRules()) {
      if (rule.read != ReadRule::KeyBinding) continue;
      const std::string text = ReadText(rule, rule.key);
      if (!text.empty()) app_.keyMap.SetKey(static_cast<KeySlot>(rule.target), text.c_str());
    }
    ReportSharedKeys();
  }

 private:
  static const ConfigRule& Rule(const char* key) { return *FindConfigRule(key); }

  std::uint32_t ReadNumber(const ConfigRule& rule) {
    const std::int32_t value = app_.services->ReadProfileInt(rule.section, rule.key, rule.defaultValue, path_.c_str());
    return ApplyReadRule(rule.read, static_cast<std::uint32_t>(value));
  }

  // longest 0: what the key takes (a longer value gives the default).
  std::string ReadText(const ConfigRule& rule, const char* key, const char* absent = "", std::uint32_t longest = 0) {
    if (longest == 0) longest = rule.textMax == 0 ? kLongestNumberText : rule.textMax;
    std::string text(longest + 1, '\0');
    app_.services->ReadProfileString(rule.section, key, absent, text.data(), longest, path_.c_str());
    text.resize(text.find('\0'));
    return text;
  }

  // A number's text with every byte outside printable ASCII as \xNN, so a
  // damaged value cannot garble the line.
  static std::string Shown(const std::string& text) {
    std::string shown;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7F) {
        shown += c;
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
      }
    }
    return shown;
  }

  // Digits after an optional sign, or "0x" and hex digits: the file layer
  // gives any other text a place value of its own, so it reads as something
  // other than it shows.
  static bool IsNumber(const std::string& text) {
    if (text.starts_with("0x"))
      return text.size() > 2 && text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
    const std::size_t digits = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
  }

  // Words with a menu item go through the menu's setter, which also marks it.
  // A value the setter or its control does not take would leave the control
  // without a choice (a cursor mode of 1000 ignores the cursor keys): it
  // takes the default.
  void Store(const ConfigRule& rule, std::uint32_t value) {
    const auto word = static_cast<ConfigWord>(rule.target);
    if (!AcceptsValue(rule, value)) {
      DiagnosticLine("%s: %s=%d is not one of %d to %d; it takes its default, %d", shownPath_.c_str(), rule.key,
                     static_cast<std::int32_t>(value), rule.lowest, rule.highest, rule.defaultValue);
      value = static_cast<std::uint32_t>(rule.defaultValue);
    }
    if (rule.setter == SetterRule::NoMenuItem) {
      app_.options[word] = value;
    } else {
      app_.systemMenu->SetOption(app_.options, word, value);
    }
  }

  // A code bound to two keys presses both; legal, but rarely meant.
  void ReportSharedKeys() const {
    const CKeyMap& keys = app_.keyMap;
    for (const ConfigRule& first : ConfigRules()) {
      if (first.read != ReadRule::KeyBinding) continue;
      const std::int16_t code = keys.Code(static_cast<KeySlot>(first.target));
      if (code == 0) continue;
      for (const ConfigRule* second = &first + 1; second != ConfigRules().data() + ConfigRules().size(); ++second) {
        if (second->read == ReadRule::KeyBinding && keys.Code(static_cast<KeySlot>(second->target)) == code) {
          DiagnosticLine("%s: %s and %s share key code %02X; one press counts for both", kSettingsFile, first.key,
                         second->key, static_cast<unsigned>(code));
        }
      }
    }
  }

  CGameApp& app_;
  std::string path_;
  // The file's name in messages.
  std::string shownPath_;
};

}  // namespace

void CGameApp::LoadConfigAndBuildMenu() {
  SettingsReader reader(*this, programFolder + kSettingsFile);
  reader.ReportDamage();
  reader.ReadFontList();
  systemMenu->BuildTree(*fontList);
  reader.ReadSound();
  reader.ReadOptions();
  reader.ReadMessageFont();
  reader.ReadKeyBindings();
  game->LoadConfigAndBuildMenu(*this);
}

void CGameApp::SaveConfig() {
  // The flush at exit writes the file, when a value changed, and only then
  // clears a read-only attribute (engine/archive/profile_file.h).
  const std::string path = programFolder + kSettingsFile;
  const std::uint32_t fontCount = fontList ? fontList->Count() : 0;
  for (const ConfigRule& rule : ConfigRules()) {
    if (!rule.written) continue;
    const std::uint32_t word = options[static_cast<ConfigWord>(rule.target)];
    char number[16];
    const char* text = number;
    if (rule.read == ReadRule::FontName) {
      text = word < fontCount ? fontList->Name(word) : "";
    } else {
      // With the '-' flag a negative word keeps its sign, so it reads back
      // the same; plain "%d" would write its magnitude.
      FormatText(number, "%d-", static_cast<std::int32_t>(word));
    }
    services->WriteProfileValue(rule.section, rule.key, text, path.c_str());
  }
}
