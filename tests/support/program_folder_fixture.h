// A program folder in a temporary folder that the engine takes for its own,
// as if "novel_ce5" had been started from there, with a settings file of an
// empty section; a test writes its data folder. The window back end goes
// back to the default after each test.
#pragma once

#include <string>
#include <vector>

#include "host/display/display_api.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/shell_fixture.h"
#include "tools/mlz_pack/mlz_writer.h"

class ProgramInFolderTest : public ShellTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The engine's own path is the named program in the folder.
  void StartAs(const std::string& program) const;
  // The device's panel, with the engine's screen at 320 x 240 before
  // start-up: each build sets (or keeps) its own size.
  static void UsePanel(const HostPanel& panel);
  // Writes data/<name>, an archive of entries ('2' scripts, '3' pictures).
  void WriteDataArchive(const std::string& name, const std::vector<MlzEntrySource>& entries, char version) const;

  ScopedTempDir dir_{"program_folder_"};
};
