/*
 * Finds every label of a script in one tokenizer pass and maps its case-folded name to the
 * position just after it. Find folds the name it is asked for the same way, so a lookup matches
 * what the constructor stored.
 */
#include "game/script/script_label_index.h"

#include "common/sjis_string.h"

ScriptLabelIndex::ScriptLabelIndex(ScriptBytes script) {
  char token[kTokenCapacity];
  std::uint32_t position = 0;
  while (position < script.size()) {
    position = ReadNextToken(script, position, token, sizeof token);
    if (token[0] != '[') continue;
    char* name = token + 1;
    for (char* end = name; *end != '\0'; ++end) {
      if (*end == ']') {
        *end = '\0';
        break;
      }
    }
    char key[kTokenCapacity];
    // try_emplace keeps the first label of a name, so a later "[start]" after an earlier "[START]"
    // is ignored.
    positions_.try_emplace(std::string(key, StrFoldNoCase(name, key, sizeof key)), position);
  }
}

std::optional<std::uint32_t> ScriptLabelIndex::Find(const char* label) const {
  char key[kTokenCapacity];
  const std::size_t length = StrFoldNoCase(label, key, sizeof key);
  // Longer than any label a token can hold.
  if (length > sizeof key) return std::nullopt;
  const std::string_view folded(key, length);
  // A repeated lookup of the last name found returns without hashing.
  if (!lastKey_.empty() && folded == lastKey_) return lastPosition_;
  const auto found = positions_.find(folded);
  if (found == positions_.end()) return std::nullopt;
  lastKey_.assign(folded);
  lastPosition_ = found->second;
  return found->second;
}
