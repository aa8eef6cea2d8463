// A row copied to make a new command must not keep its model's code or
// handler: a shared code makes the two names one command to whoever compares
// codes (the text reader takes every tag coded as CR for a line break), and a
// shared handler runs the model's command under the new name.
#include <gtest/gtest.h>

#include "game/script/script_command_rows.h"

namespace {

bool SameHandler(const CommandHandler& a, const CommandHandler& b) {
  return (a.flow != nullptr && a.flow == b.flow) || (a.instant != nullptr && a.instant == b.instant) ||
         (a.timed != nullptr && a.timed == b.timed);
}

}  // namespace

TEST(CommandTable, NoTwoRowsShareACodeOrAHandler) {
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    const ScriptCommand& row = kCommandTable[i];
    EXPECT_NE(row.code, OP_UNKNOWN) << row.name;
    EXPECT_LE(row.fewestArguments, kCommandArgSlots) << row.name << " could never run";
    for (std::size_t k = i + 1; k < kCommandCount; ++k) {
      const ScriptCommand& other = kCommandTable[k];
      EXPECT_NE(row.code, other.code) << row.name << " and " << other.name;
      EXPECT_FALSE(SameHandler(row.handler, other.handler)) << row.name << " and " << other.name;
    }
  }
}
