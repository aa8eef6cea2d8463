/*
 * Turns an input script and screenshot requests into one action list, then installs a headless
 * window back end that plays it.
 */
#include "tests/support/run_schedule.h"

#include <gtest/gtest.h>

#include "host/run/input_schedule.h"
#include "host/window/window_backend.h"

bool UseHeadlessRun(const std::string& input, const std::vector<std::pair<int, std::string>>& shotPaths) {
  std::vector<ScheduledAction> actions;
  std::string error;
  if (!ParseInputScript(input, &actions, &error)) {
    // On a bad script or request, the failure is recorded and the back end is left as it was.
    ADD_FAILURE() << error;
    return false;
  }
  for (const auto& [at, path] : shotPaths) {
    ScheduledAction action;
    // Each request is rebuilt as the text at:path and appended after the script's actions.
    if (!ParseScreenshotRequest(std::to_string(at) + ":" + path, &action)) {
      ADD_FAILURE() << "bad screenshot request " << path;
      return false;
    }
    actions.push_back(action);
  }
  HostSetWindowBackend(MakeHeadlessBackend(std::make_unique<InputSchedule>(actions)));
  return true;
}
