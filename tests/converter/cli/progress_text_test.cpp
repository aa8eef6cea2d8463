// The terminal progress line: the bar, the figures and the time left, with
// counts out of range clamped, fitted to the terminal's width.
#include <gtest/gtest.h>

#include "converter/cli/progress_text.h"

using reelpack::JobPhase;
using reelpack::ProgressBarLine;
using reelpack::ProgressSnapshot;

namespace {

// Each snapshot lists phase, frames done, frames in all, frames a second, average and peak kbit/s,
// then seconds elapsed. The bar has 24 cells filled in proportion to done over total, so 75/300
// fills 6.
TEST(ProgressText, TheLineShowsBarFiguresAndTimeLeft) {
  struct Case {
    ProgressSnapshot snapshot;
    const char* line;
  };
  // The expected time left is elapsed × (total − done) / done: 30 × 225 / 75 = 90 s gives 1:30,
  // and 4 × 2999 / 1 = 11996 s gives 3:19:56. Counts are clamped, so 400/300 shows 300/300 and
  // −5/10 shows 0/10. With no frames done there is no rate, so no time left is shown, and 0.2 s
  // rounds down to 0:00.
  const std::vector<Case> cases = {
      {{JobPhase::Waiting, 0, 0, 0.0, 0, 0, 0.2},
       "[........................] 0/0 frames  0.000 fps  avg 0 kbit/s  max 0 kbit/s  0:00 elapsed  opening the "
       "source"},
      {{JobPhase::Video, 75, 300, 30000.0 / 1001, 2310, 2591, 30.0},
       "[######..................] 75/300 frames  29.970 fps  avg 2310 kbit/s  max 2591 kbit/s  0:30 elapsed, 1:30 "
       "left"},
      {{JobPhase::Video, 1, 3000, 25.0, 100, 200, 4.0},
       "[........................] 1/3000 frames  25.000 fps  avg 100 kbit/s  max 200 kbit/s  0:04 elapsed, 3:19:56 "
       "left"},
      {{JobPhase::Sound, 300, 300, 25.0, 1, 2, 61.0},
       "[########################] 300/300 frames  25.000 fps  avg 1 kbit/s  max 2 kbit/s  1:01 elapsed, 0:00 left  "
       "writing the sound track"},
      {{JobPhase::Committing, 400, 300, 25.0, 1, 2, 1.0},
       "[########################] 300/300 frames  25.000 fps  avg 1 kbit/s  max 2 kbit/s  0:01 elapsed, 0:00 left  "
       "putting the files in place"},
      {{JobPhase::Video, -5, 10, 25.0, 0, 0, 1.0},
       "[........................] 0/10 frames  25.000 fps  avg 0 kbit/s  max 0 kbit/s  0:01 elapsed"},
  };
  // A wide terminal shows every figure.
  for (const Case& c : cases) EXPECT_EQ(ProgressBarLine(c.snapshot, 200), c.line);
}

// The widest figures a run can show.
const ProgressSnapshot kWidest{JobPhase::Committing, 99999, 99999, 60000.0 / 1001, 7340, 99999, 36000.0};

// As the width shrinks, the bar narrows first. Then elapsed time and frames a second go (80), then
// the average (60), then the peak (40), then the time left (30), and then the bar itself (20).
// Last of all the frame text is cut (10). A "stopped" or "failed" word outlives the figures, and
// so does the phase text.
TEST(ProgressText, TheLineFitsTheTerminalDroppingTheLeastUsefulFiguresFirst) {
  struct Case {
    ProgressSnapshot snapshot;
    int columns;
    const char* line;
  };
  // Written at 30 s in, a quarter of the way through, so its time left is 1:30, as in the wide
  // test.
  const ProgressSnapshot video{JobPhase::Video, 75, 300, 30000.0 / 1001, 2310, 2591, 30.0};
  ProgressSnapshot stopped = video;
  stopped.stopped = true;
  // A failed run has finished its phases too.
  ProgressSnapshot failed = video;
  failed.phase = JobPhase::Finished;
  failed.failed = true;
  const std::vector<Case> cases = {
      {video, 120,
       "[######..................] 75/300 frames  29.970 fps  avg 2310 kbit/s  max 2591 kbit/s  0:30 elapsed, 1:30 "
       "left"},
      {video, 100,
       "[###.........] 75/300 frames  29.970 fps  avg 2310 kbit/s  max 2591 kbit/s  0:30 elapsed, 1:30 left"},
      {video, 80, "[####..............] 75/300 frames  avg 2310 kbit/s  max 2591 kbit/s  1:30 left"},
      {video, 60, "[###............] 75/300 frames  max 2591 kbit/s  1:30 left"},
      {video, 40, "[###.........] 75/300 frames  1:30 left"},
      {video, 30, "[###..........] 75/300 frames"},
      {video, 20, "75/300 frames"},
      {video, 10, "75/300 fr"},
      {stopped, 80, "[######..................] 75/300 frames  max 2591 kbit/s  1:30 left  stopped"},
      {stopped, 40, "[###...........] 75/300 frames  stopped"},
      {stopped, 25, "75/300 frames  stopped"},
      {failed, 40, "[###............] 75/300 frames  failed"},
      {kWidest, 80, "[###################] 99999/99999 frames  0:00 left  putting the files in place"},
      {kWidest, 40, "99999/99999 frames"},
  };
  // The column count is printed on failure, since several cases share a snapshot.
  for (const Case& c : cases) EXPECT_EQ(ProgressBarLine(c.snapshot, c.columns), c.line) << c.columns;
}

// Widths just below, at and above 80, and at 141 and 142, sit where figures are dropped or where
// the widest line would touch the edge.
TEST(ProgressText, NoLineReachesTheTerminalsLastColumn) {
  // A line that fills the last column wraps on some terminals, and each
  // redraw then leaves a line behind.
  ProgressSnapshot stopped = kWidest;
  stopped.stopped = true;
  // A default snapshot is included so an empty run is held to the same limit.
  for (const ProgressSnapshot& snapshot : {kWidest, stopped, ProgressSnapshot{}}) {
    for (const int columns : {1, 20, 40, 79, 80, 81, 120, 141, 142}) {
      // The limit is strict: the line must be at least one character shorter than the width, so
      // one column leaves an empty line.
      EXPECT_LT(ProgressBarLine(snapshot, columns).size(), static_cast<std::size_t>(columns)) << columns;
    }
  }
}

}  // namespace
