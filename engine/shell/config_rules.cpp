/*
 * Holds the settings-file rule table and the start values of the option words, and answers lookups
 * into them. FindConfigRule matches a key by name, letting a trailing "%z2" in a rule's key stand
 * for any two digits. FindConfigRuleForWord finds the row that stores an option word and skips key
 * bindings, whose target is a key slot. A value read from the file goes through ApplyReadRule and
 * AcceptsValue, while a value the menu sets goes through ApplySetterRule, which looks up the
 * word's row on each call. SetStartOptions fills the words before the file is read.
 */
#include "engine/shell/config_rules.h"

#include <string>
#include <string_view>

#include "common/sjis_string.h"
#include "engine/shell/key_map.h"

namespace {

// The target of rows that feed no option word or key slot, here DEVICE_VOL and the font-list
// entries.
constexpr int kNoTarget = -1;
// The longest font name a row takes, used as textMax by the message font row and the font-list
// row.
constexpr std::uint32_t kFontNameBytes = 127;
// The longest key name a key-binding row takes.
constexpr std::uint32_t kKeyNameBytes = 30;
// A short alias that keeps the table's range columns aligned; a row with kAny as its lowest value
// accepts every value.
constexpr std::int32_t kAny = kAnyValue;

using R = ReadRule;
using S = SetterRule;

// clang-format off
constexpr ConfigRule kRules[] = {
    // section           key                  default rule             setter         accepted    target              written text
    {"MUSIC_CONFIG",     "PCM",               2,     R::AsRead,        S::AsGiven,    kAny, kAny, PCM,                true,  0},
    {"VOICE_CONFIG",     "VOICE_PLAY",        2,     R::AsRead,        S::AsGiven,    kAny, kAny, VOICE_PLAY,         true,  0},
    {"SE_CONFIG",        "SE_PLAY",           2,     R::AsRead,        S::AsGiven,    kAny, kAny, SE_PLAY,            true,  0},
    {"MUSIC_CONFIG",     "MASTER_VOL",        100,   R::AsRead,        S::AsGiven,    10,   100,  MASTER_VOL,         true,  0},
    {"MUSIC_CONFIG",     "MUSIC_VOL",         100,   R::AsRead,        S::AsGiven,    10,   100,  MUSIC_VOL,          true,  0},
    {"VOICE_CONFIG",     "VOICE_VOL",         100,   R::AsRead,        S::AsGiven,    10,   100,  VOICE_VOL,          true,  0},
    {"SE_CONFIG",        "SE_VOL",            100,   R::AsRead,        S::AsGiven,    10,   100,  SE_VOL,             true,  0},
    {"MOV_CONFIG",       "MOV_VOL",           100,   R::AsRead,        S::AsGiven,    10,   100,  MOV_VOL,            true,  0},
    {"MUSIC_CONFIG",     "CHAR_VOICE_01",     10,    R::Modulo11,      S::NoMenuItem, kAny, kAny, CHAR_VOICE_01,      true,  0},
    {"MUSIC_CONFIG",     "CHAR_VOICE_02",     10,    R::Modulo11,      S::NoMenuItem, kAny, kAny, CHAR_VOICE_01 + 1,  true,  0},
    {"MUSIC_CONFIG",     "CHAR_VOICE_03",     10,    R::Modulo11,      S::NoMenuItem, kAny, kAny, CHAR_VOICE_01 + 2,  true,  0},
    {"MUSIC_CONFIG",     "CHAR_VOICE_04",     10,    R::Modulo11,      S::NoMenuItem, kAny, kAny, CHAR_VOICE_01 + 3,  true,  0},
    {"MUSIC_CONFIG",     "CHAR_VOICE_05",     10,    R::Modulo11,      S::NoMenuItem, kAny, kAny, CHAR_VOICE_01 + 4,  true,  0},
    {"MUSIC_CONFIG",     "CHAR_VOICE_06",     10,    R::Modulo11,      S::NoMenuItem, kAny, kAny, CHAR_VOICE_01 + 5,  true,  0},
    {"MUSIC_CONFIG",     "CHAR_VOICE_07",     10,    R::Modulo11,      S::NoMenuItem, kAny, kAny, CHAR_VOICE_01 + 6,  true,  0},
    {"MUSIC_CONFIG",     "CHAR_VOICE_08",     10,    R::Modulo11,      S::NoMenuItem, kAny, kAny, CHAR_VOICE_01 + 7,  true,  0},
    {"MUSIC_CONFIG",     "CHAR_VOICE_09",     10,    R::Modulo11,      S::NoMenuItem, kAny, kAny, CHAR_VOICE_09,      true,  0},
    {"VOICE_CONFIG",     "VOICE_CUT_MODE",    0,     R::AsRead,        S::ZeroAbove2, 0,    2,    VOICE_CUT_MODE,     true,  0},
    {"MOV_CONFIG",       "VGA_QUALITY",       1,     R::Switch,        S::AsGiven,    kAny, kAny, VGA_QUALITY,        true,  0},
    {"SYSTEM_CONFIG",    "MESSAGE_FONT_NAME", 0,     R::FontName,      S::FontIndex,  kAny, kAny, MESSAGE_FONT_INDEX, true,  kFontNameBytes},
    {"MUSIC_CONFIG",     "SAOUND_HALF",       0,     R::Switch,        S::AsGiven,    kAny, kAny, SAOUND_HALF,        true,  0},
    {"MESSAGE_CONFIG",   "NAME_CHANGE",       0,     R::AsRead,        S::AsGiven,    0,    1,    NAME_CHANGE,        true,  0},
    {"SYSTEM_CONFIG",    "LINER_MODE",        0,     R::AlwaysZero,    S::NoMenuItem, kAny, kAny, LINER_MODE,         true,  0},
    // The backlog opens with 0 the up key, 1 the A key.
    {"MESSAGE_CONFIG",   "MES_LOG_START",     0,     R::AsRead,        S::ZeroAbove1, 0,    1,    MES_LOG_START,      true,  0},
    {"MESSAGE_CONFIG",   "EFFECT_USE",        1,     R::AsRead,        S::AsGiven,    kAny, kAny, EFFECT_USE,         true,  0},
    {"MESSAGE_CONFIG",   "READ_SKIP",         0,     R::AsRead,        S::AsGiven,    kAny, kAny, READ_SKIP,          true,  0},
    {"MESSAGE_CONFIG",   "LOCK_SKIP",         0,     R::AsRead,        S::AsGiven,    kAny, kAny, LOCK_SKIP,          true,  0},
    {"MESSAGE_CONFIG",   "VOICE_AUTOLOCK",    0,     R::AsRead,        S::AsGiven,    kAny, kAny, VOICE_AUTOLOCK,     true,  0},
    {"MESSAGE_CONFIG",   "TRANS_MODE",        0,     R::AsRead,        S::AsGiven,    0,    3,    TRANS_MODE,         true,  0},
    {"MESSAGE_CONFIG",   "MESSAGE_SPEED",     1,     R::AsRead,        S::AsGiven,    0,    9,    MESSAGE_SPEED,      true,  0},
    {"MESSAGE_CONFIG",   "MESSAGE_AUTO",      0,     R::Switch,        S::AsGiven,    kAny, kAny, MESSAGE_AUTO,       true,  0},
    {"MESSAGE_CONFIG",   "MESSAGE_AUTO_BASE", 0,     R::AsRead,        S::AsGiven,    0,    9,    MESSAGE_AUTO_BASE,  true,  0},
    {"MESSAGE_CONFIG",   "MESSAGE_AUTO_ONE",  0,     R::AsRead,        S::AsGiven,    0,    9,    MESSAGE_AUTO_ONE,   true,  0},
    {"MESSAGE_CONFIG",   "MESSAGE_SADOW",     0,     R::Switch,        S::AsGiven,    kAny, kAny, MESSAGE_SADOW,      true,  0},
    {"MUSIC_CONFIG",     "SAOUND_QUALITY",    0,     R::OutputRate,    S::ZeroFrom2,  0,    1,    SAOUND_QUALITY,     true,  0},
    {"MUSIC_CONFIG",     "OGG_USE_LEVEL",     0,     R::AsRead,        S::ZeroFrom2,  0,    1,    OGG_USE_LEVEL,      true,  0},
    // Centre key: 0 none, 1 menu, 2 hide window, 3 backlog, 4 quick save and
    // 5 quick load (these two in the reader's wait).
    {"SYSTEM_CONFIG",    "KEY_CEN_CTRL",      1,     R::AsRead,        S::AsGiven,    0,    5,    KEY_CEN_CTRL,       true,  0},
    {"SYSTEM_CONFIG",    "KET_CUR_MODE",      0,     R::AsRead,        S::AsGiven,    0,    4,    KET_CUR_MODE,       true,  0},
    {"SYSTEM_CONFIG",    "KET_DOUBLE_CLICK",  0,     R::AsRead,        S::AsGiven,    kAny, kAny, KET_DOUBLE_CLICK,   true,  0},
    {"SYSTEM_CONFIG",    "DISP_FREE_MODE",    0,     R::AsRead,        S::AsGiven,    0,    2,    DISP_FREE_MODE,     true,  0},
    {"SYSTEM_CONFIG",    "MANA_VOICE_CUT",    0,     R::AsRead,        S::AsGiven,    kAny, kAny, MANA_VOICE_CUT,     true,  0},
    // Read only: what the player put there stays as it is.
    {"MUSIC_CONFIG",     "MEM_STREAM",        0,     R::Switch,        S::NoMenuItem, kAny, kAny, MEM_STREAM,         false, 0},
    {"MUSIC_CONFIG",     "DEVICE_VOL",        65535, R::DeviceVolume,  S::NoMenuItem, kAny, kAny, kNoTarget,          false, 0},
    {"KEY_CONFIG",       "KEY_UP",            0,     R::KeyBinding,    S::NoMenuItem, kAny, kAny, KEY_SLOT_UP,        false, kKeyNameBytes},
    {"KEY_CONFIG",       "KEY_DOWN",          0,     R::KeyBinding,    S::NoMenuItem, kAny, kAny, KEY_SLOT_DOWN,      false, kKeyNameBytes},
    {"KEY_CONFIG",       "KEY_LEFT",          0,     R::KeyBinding,    S::NoMenuItem, kAny, kAny, KEY_SLOT_LEFT,      false, kKeyNameBytes},
    {"KEY_CONFIG",       "KEY_RIGHT",         0,     R::KeyBinding,    S::NoMenuItem, kAny, kAny, KEY_SLOT_RIGHT,     false, kKeyNameBytes},
    {"KEY_CONFIG",       "KEY_START",         0,     R::KeyBinding,    S::NoMenuItem, kAny, kAny, KEY_SLOT_START,     false, kKeyNameBytes},
    {"KEY_CONFIG",       "KEY_A",             0,     R::KeyBinding,    S::NoMenuItem, kAny, kAny, KEY_SLOT_A,         false, kKeyNameBytes},
    {"KEY_CONFIG",       "KEY_B",             0,     R::KeyBinding,    S::NoMenuItem, kAny, kAny, KEY_SLOT_B,         false, kKeyNameBytes},
    {"KEY_CONFIG",       "KEY_C",             0,     R::KeyBinding,    S::NoMenuItem, kAny, kAny, KEY_SLOT_C,         false, kKeyNameBytes},
    {"KEY_CONFIG",       "KEY_D",             0,     R::KeyBinding,    S::NoMenuItem, kAny, kAny, KEY_SLOT_D,         false, kKeyNameBytes},
    {"KEY_CONFIG",       "KEY_E",             0,     R::KeyBinding,    S::NoMenuItem, kAny, kAny, KEY_SLOT_E,         false, kKeyNameBytes},
    {"FONT_LIST_CONFIG", "PUT_LIST_%z2",      0,     R::FontListEntry, S::NoMenuItem, kAny, kAny, kNoTarget,          false, kFontNameBytes},
};
// clang-format on

// The words SetStartOptions sets; every other word starts at 0.
constexpr struct {
  // The option word to set, with the value it gets.
  ConfigWord word;
  std::uint32_t value;
} kStartOptions[] = {
    {MESSAGE_SPEED, 2}, {MASTER_VOL, 100},  {VOICE_VOL, 100}, {MUSIC_VOL, 60}, {SE_VOL, 60}, {MOV_VOL, 100},
    {EFFECT_USE, 1},    {MESSAGE_SADOW, 1}, {VOICE_PLAY, 1},  {SE_PLAY, 1},    {PCM, 1},     {BACKLOG_SIZE_MODE, 96},
};

// A rule key ending in this suffix matches any two digits, so "PUT_LIST_%z2" covers "PUT_LIST_00"
// to "PUT_LIST_99" as far as this matcher goes.
constexpr std::string_view kTwoDigits = "%z2";

// "PUT_LIST_07" against "PUT_LIST_%z2": the same stem, then two digits.
bool MatchesNumberedKey(std::string_view pattern, std::string_view key) {
  // A pattern without the suffix never matches here; FindConfigRule compares such keys whole.
  if (!pattern.ends_with(kTwoDigits)) return false;
  const std::string stem(pattern.substr(0, pattern.size() - kTwoDigits.size()));
  // The key must have exactly two characters after the stem, so "PUT_LIST_7" and "PUT_LIST_123"
  // are rejected.
  if (key.size() != stem.size() + 2) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The stem ignores letter case, like whole keys do, and both trailing characters must be ASCII
  // digits.
  return StrEqualNoCase(std::string(key.substr(0, stem.size())).c_str(), stem.c_str()) && digit(key[stem.size()]) &&
         digit(key[stem.size() + 1]);
}

}  // namespace

// Rows come in declaration order, which puts the written rows first because the table lists them
// first.
std::span<const ConfigRule> ConfigRules() { return kRules; }

const ConfigRule* FindConfigRule(const char* key) {
  // A linear scan that returns the first row whose key is equal or whose numbered pattern matches;
  // "put_list_03" only reaches the last row.
  for (const ConfigRule& rule : kRules) {
    if (StrEqualNoCase(rule.key, key) || MatchesNumberedKey(rule.key, key)) return &rule;
  }
  return nullptr;
}

const ConfigRule* FindConfigRuleForWord(ConfigWord word) {
  for (const ConfigRule& rule : kRules) {
    // Key-binding rows hold a KeySlot as target, not a ConfigWord, so an equal number there must
    // not count as storing the word.
    const bool storesWord = rule.read != ReadRule::KeyBinding && rule.target == word;
    if (storesWord) return &rule;
  }
  // Null for words no row stores, such as BACKLOG_SIZE_MODE, and ApplySetterRule then keeps the
  // value.
  return nullptr;
}

std::uint32_t ApplyReadRule(ReadRule rule, std::uint32_t value) {
  switch (rule) {
    // Switch: 5 becomes 1, and 0 stays 0.
    case ReadRule::Switch: return value != 0 ? 1 : 0;
    // Modulo11: 23 becomes 1, so the character voice words end up between 0 and 10.
    case ReadRule::Modulo11: return value % 11;
    // Every other rule, AlwaysZero and OutputRate included, passes the value unchanged here.
    default: return value;
  }
}

bool AcceptsValue(const ConfigRule& rule, std::uint32_t value) {
  // Only lowest decides whether a row takes every value; highest is not consulted then.
  if (rule.lowest == kAnyValue) return true;
  // The value is compared as signed against the signed bounds, so a file value of 4294967295
  // counts as -1 and falls below a lowest of 0 or 10.
  const auto signedValue = static_cast<std::int32_t>(value);
  return signedValue >= rule.lowest && signedValue <= rule.highest;
}

std::uint32_t ApplySetterRule(ConfigWord word, std::uint32_t value) {
  const ConfigRule* rule = FindConfigRuleForWord(word);
  // A word with no row falls back to AsGiven and keeps its value.
  switch (rule != nullptr ? rule->setter : SetterRule::AsGiven) {
    // ZeroFrom2 (SAOUND_QUALITY, OGG_USE_LEVEL): 3 becomes 0, while 1 stays 1.
    case SetterRule::ZeroFrom2: return value >= 2 ? 0 : value;
    // ZeroAbove2 (VOICE_CUT_MODE): 3 becomes 0, while 2 stays 2; because the value is unsigned,
    // 0xFFFFFFFF also becomes 0.
    case SetterRule::ZeroAbove2: return value > 2 ? 0 : value;
    // ZeroAbove1 (MES_LOG_START): 2 becomes 0.
    case SetterRule::ZeroAbove1: return value > 1 ? 0 : value;
    // NoMenuItem, AsGiven and FontIndex keep the value here.
    default: return value;
  }
}

void SetStartOptions(ConfigOptions& options) {
  // Only the listed words are assigned; every other word keeps what the caller's options already
  // held.
  for (const auto& start : kStartOptions) options[start.word] = start.value;
}
