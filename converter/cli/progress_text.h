// The command's progress texts: the redrawn terminal line and the one line
// per phase written when standard error is not a terminal.
#pragma once

#include <cstdint>
#include <string>

#include "converter/job/video_pass_result.h"

namespace reelpack {

struct ProgressSnapshot {
  JobPhase phase = JobPhase::Waiting;
  std::int32_t written = 0;
  std::int32_t total = 0;
  double movieFps = 0.0;  // the rate the movie is written at, not the source's
  std::int32_t averageKbps = 0;
  std::int32_t maximumKbps = 0;
  double elapsedSeconds = 0.0;
  bool stopped = false;  // a signal stopped the job: the line ends in "stopped"
  bool failed = false;   // the job failed: the line ends in "failed"
};

// "[#####.....] 12/300 frames  14.985 fps  avg 1234 kbit/s  max 2345 kbit/s
// 0:05 elapsed, 1:55 left" in the video phase; the phase's name after it.
// The line stays within columns - 1, so no terminal wraps it: the bar
// narrows, then the figures go, least useful first (elapsed time, movie
// rate, average, maximum, time left, phase); the frame count stays.
std::string ProgressBarLine(const ProgressSnapshot& snapshot, int columns);
// "writing the movie", "writing the sound track", "putting the files in place".
std::string PhaseText(JobPhase phase);

}  // namespace reelpack
