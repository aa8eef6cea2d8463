/*
 * Runs a command with standard error merged into its output, appends that text to output, and
 * returns pclose's status, or -1 if popen fails.
 */
#include "tests/support/shell_command.h"

#include <cstdio>

int RunShell(const std::string& command, std::string& output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  return pclose(pipe);
}
