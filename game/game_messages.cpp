// The message, text-style and choice tags: the interpreter's calls handed to
// the message pages and the choice screen.
#include "game/game.h"
#include "game/screens/choices/choice_screen.h"
#include "game/script/script_conditions.h"

int CGame::ShowMessageText(const char* text, std::uint32_t stepFrames) {
  return messages.ShowMessageText(text, stepFrames);
}

int CGame::WaitForReader(std::uint32_t tagPosition, std::uint32_t stepFrames) {
  return messages.WaitForReader(tagPosition, stepFrames);
}

void CGame::ClearMessagePage() { messages.ClearMessagePage(); }

// The first argument is read with ParseArgValue and becomes the message font size offset.
void CGame::TagWinFontSize(const ParsedCommand& command) { messages.SetFontSizeOffset(ParseArgValue(command.args[0])); }

void CGame::TagWinFontColor(const ParsedCommand& command) {
  // The three arguments go to SetFontColor in the order the tag lists them.
  messages.SetFontColor(ParseArgValue(command.args[0]), ParseArgValue(command.args[1]), ParseArgValue(command.args[2]));
}

void CGame::TagWinRubi(const ParsedCommand& command) {
  // Ruby text is applied only when the tag carries exactly two arguments, and then only the first
  // is passed. Any other count is ignored.
  if (command.count == 2) messages.SetRubi(command.args[0]);
}

void CGame::TagWinFontColorEnd(const ParsedCommand& /*command*/) { messages.ResetFontColor(); }

void CGame::TagSltDel(const ParsedCommand& /*command*/) { choices->DeleteEntries(); }

void CGame::TagSltAdd(const ParsedCommand& command) { choices->AddEntry(command); }

// The choice screen writes the picked entry's label into chosenLabel and returns its own status,
// which is passed back unchanged.
int CGame::RunChoice(std::uint32_t stepFrames, std::string& chosenLabel) {
  return choices->RunChoice(stepFrames, chosenLabel);
}

const char* CGame::CurrentScriptName() { return interpreter_.ScriptName(); }

void CGame::ClearChoiceRecords() { choices->ClearRecords(); }

void CGame::ClearMessageTexts() { messages.ClearTexts(); }

// Writes the colour straight into the message state, bypassing SetFontColor. The resets pass
// kWhite here.
void CGame::SetMessageFontColor(std::uint32_t rgb) { messages.state.fontColor = rgb; }

// Uses the same setter as the font-size tag. ResetForNewGame passes 0.
void CGame::SetMessageFontSize(std::int32_t size) { messages.SetFontSizeOffset(size); }

void CGame::ReturnToPreviousChoice() { choices->ReturnToPreviousChoice(); }
