// The scene tags: arguments read and handed to the scene (game/scene/).
#include "common/sjis_string.h"
#include "game/game.h"
#include "game/script/script_conditions.h"

namespace {

// The ParseArgValue result is taken as unsigned so it can be shifted into packed colour words.
std::uint32_t ArgWord(const char* text) { return static_cast<std::uint32_t>(ParseArgValue(text)); }

}  // namespace

void CGame::ClearSceneRecords() { scene.ClearRecords(); }

void CGame::TagReversal(const ParsedCommand& command) { scene.SetReversal(ArgWord(command.args[0])); }

void CGame::TagBgSetColor(const ParsedCommand& command) {
  // Packs the first argument into bits 16 to 23, the second into bits 8 to 15 and the third into
  // the lowest byte. For example, 255, 128, 0 gives 0xFF8000.
  scene.SetBackgroundColor(ArgWord(command.args[0]) << 16 | ArgWord(command.args[1]) << 8 | ArgWord(command.args[2]));
}

void CGame::TagBgSet(const ParsedCommand& command) {
  scene.SetBackground(command.args[0]);
  // Copies the tint flag to the sound side after the background changes, as RestoreSavedGame also
  // does.
  sound.mannerTinted = scene.model.mannerTinted;
}

void CGame::TagBgSetXY(const ParsedCommand& command) {
  scene.SetBackgroundOffset(ParseArgValue(command.args[0]), ParseArgValue(command.args[1]));
}

void CGame::TagChrSetXY(const ParsedCommand& command) {
  scene.SetCharacterPosition(ParseArgValue(command.args[0]), ParseArgValue(command.args[1]),
                             ParseArgValue(command.args[2]));
}

void CGame::TagChrSet(const ParsedCommand& command) {
  int slot = 0;
  // The slot starts at 0 and is read with ParseInt. The second argument is the character name.
  ParseInt(command.args[0], &slot);
  scene.SetCharacter(slot, command.args[1]);
}

void CGame::TagChrDel(const ParsedCommand& command) {
  // "ALL", in any letter case, passes -1. Any other text is parsed as a number.
  scene.DeleteCharacter(StrEqualNoCase(command.args[0], "ALL") ? -1 : ParseArgValue(command.args[0]));
}

void CGame::TagChrSetPry(const ParsedCommand& command) {
  // Priorities are taken from the arguments in order, up to kSceneCharacterCount. Entries beyond
  // the argument count keep their values, and the priorities are applied once at the end.
  for (std::uint32_t k = 0; k < command.count && k < kSceneCharacterCount; ++k) {
    scene.model.priorities[k] = ParseArgValue(command.args[k]);
  }
  scene.ApplyCharacterPriorities();
}

void CGame::TagChrSetARGB(const ParsedCommand& command) {
  // The first argument picks the character. Arguments two to five fill the colour from the lowest
  // byte up, the reverse of TagBgSetColor. For example, 10, 20, 30, 255 gives 0xFF1E140A.
  scene.SetCharacterColor(ParseArgValue(command.args[0]), ArgWord(command.args[1]) | ArgWord(command.args[2]) << 8 |
                                                              ArgWord(command.args[3]) << 16 |
                                                              ArgWord(command.args[4]) << 24);
}

int CGame::TagChrMove(const ParsedCommand& command, std::uint32_t stepFrames) {
  // The step calls return the scene's per-frame status unchanged.
  return scene.MoveCharacterStep(command, stepFrames);
}

int CGame::TagUpDate(const ParsedCommand& command, std::uint32_t stepFrames) {
  return scene.UpdateStep(command, stepFrames);
}

std::uint32_t CGame::TransitionKind() { return scene.TransitionKind(); }

int CGame::TagEffect(const ParsedCommand& command, std::uint32_t stepFrames) {
  return scene.EffectStep(command, stepFrames);
}
