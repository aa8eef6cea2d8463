// The engine's program entry: a log that closes never ends the game.
#include "host/run/program_entry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "host/base/diagnostics.h"

namespace {

int SayLinesAndEnd(HINSTANCE, HINSTANCE, LPWSTR, int) {
  for (int line = 1; line <= 6; ++line) DiagnosticLine("line %d of what a damaged file makes the game say", line);
  return 3;
}

// Standard error a pipe whose reader has gone (`novel_ce5 2>&1 | head -3`
// after head's third line): the lines are lost, and the game runs to its
// own end.
TEST(ProgramEntry, AClosedStandardErrorDoesNotEndTheProgram) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Closed before the start, so every line meets a pipe without a reader.
  close(ends[0]);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(ends[1], STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
    char name[] = "novel_ce5";
    char backend[] = "--backend=headless";
    char* argv[] = {name, backend, nullptr};
    _exit(HostRunProgram(2, argv, SayLinesAndEnd, HostPanel{480, 640, 0}));
  }
  close(ends[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
