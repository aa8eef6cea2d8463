// The rules of "pelmo.cfg", one data row per key: where it stands, its
// default, what reading does to the value, how the menu's setter normalises
// it, the option word or key it goes to, and whether it is written back; and
// the option words' values before the file is read.
#pragma once

#include <cstdint>
#include <span>

#include "engine/runtime/config_options.h"

enum class ReadRule {
  AsRead,        // stored as read, range unchecked
  Switch,        // non-zero becomes 1
  Modulo11,      // the unsigned value modulo 11
  OutputRate,    // non-zero asks for 44,100 Hz; stored as the rate opened
  DeviceVolume,  // 1 to 65534 handed to the mixer; not stored
  FontName,      // looked up in the font list; the word holds the index
  AlwaysZero,    // not read; its word is 0 from start-up
  KeyBinding,    // a non-empty value rebinds a key of the key map
  FontListEntry  // a preferred message font ("PUT_LIST_00" to "PUT_LIST_14")
};

enum class SetterRule {
  NoMenuItem,  // stored directly, no setter
  AsGiven,
  ZeroFrom2,   // 2 or more (unsigned) becomes 0
  ZeroAbove2,  // above 2 (unsigned) becomes 0
  ZeroAbove1,  // above 1 (unsigned) becomes 0
  FontIndex    // the font setter (count and index)
};

// A number key whose every value its setter and control take.
inline constexpr std::int32_t kAnyValue = 0x7FFFFFFF;

struct ConfigRule {
  const char* section;
  const char* key;
  std::int32_t defaultValue;  // numbers; text keys default to ""
  ReadRule read;
  SetterRule setter;
  // The values its setter or its menu control (or the volume slider) take; a
  // value read outside them takes the default and is said. Both kAnyValue:
  // every value (switches, where any non-zero value means on).
  std::int32_t lowest, highest;
  int target;             // the ConfigWord, the KeySlot of a key binding, or -1
  bool written;           // SaveConfig writes it, in table order
  std::uint32_t textMax;  // text keys: the longest value taken; 0 for numbers
};

// Every key, the written ones first in the order the file is written.
std::span<const ConfigRule> ConfigRules();
// The row of key (any letter case), or null.
const ConfigRule* FindConfigRule(const char* key);
// The row that stores word, or null.
const ConfigRule* FindConfigRuleForWord(ConfigWord word);
// A number from the file after the key's reading rule (Switch, Modulo11;
// every other rule keeps the value).
std::uint32_t ApplyReadRule(ReadRule rule, std::uint32_t value);
// Whether the value read is one the key takes (always for kAnyValue keys).
bool AcceptsValue(const ConfigRule& rule, std::uint32_t value);
// A value as the menu's setter of that word stores it.
std::uint32_t ApplySetterRule(ConfigWord word, std::uint32_t value);
// The option words from the engine's construction until the settings file is
// read. Reading then wins for every key: the file's value, or the row's
// default where the file lacks the key; BACKLOG_SIZE_MODE, which is not in the
// file, keeps its start value.
void SetStartOptions(ConfigOptions& options);
