/*
 * Gives each test a ShellTest host whose engine path points into the fixture's temporary folder,
 * which holds a settings file with one empty section. TearDown clears the module path and the
 * window back end before the base tear-down runs.
 */
#include "tests/support/program_folder_fixture.h"

#include "engine/runtime/runtime_globals.h"
#include "host/module/module_api.h"
#include "host/window/window_backend.h"

void ProgramInFolderTest::SetUp() {
  ShellTest::SetUp();
  dir_.WriteFile("pelmo.cfg", "[SYSTEM_CONFIG]\r\n");
  StartAs("novel_ce5");
}

void ProgramInFolderTest::TearDown() {
  HostSetModulePath("");
  HostSetWindowBackend(nullptr);
  ShellTest::TearDown();
}

void ProgramInFolderTest::StartAs(const std::string& program) const {
  HostSetModulePath(dir_.HostPath(program).c_str());
}

void ProgramInFolderTest::UsePanel(const HostPanel& panel) {
  SetScreenWidth(320);
  SetScreenHeight(240);
  HostDisplaySetPanel(panel);
}

void ProgramInFolderTest::WriteDataArchive(const std::string& name, const std::vector<MlzEntrySource>& entries,
                                           char version) const {
  // WriteFile creates the data folder when it is missing.
  dir_.WriteFile("data/" + name, BuildMlzArchive(entries, version));
}
