#include "converter/cli/progress_text.h"

#include <cstdio>
#include <vector>

namespace reelpack {
namespace {

constexpr int kBarCells = 24;
constexpr int kLeastBarCells = 10;
// The ranks of the figures that go last: the phase, then the frame count.
constexpr int kPhaseRank = 5;
constexpr int kCountRank = 6;

std::string Clock(double seconds) {
  const long whole = seconds > 0 ? static_cast<long>(seconds + 0.5) : 0;
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

// One figure of the line: figures of a lower rank are dropped first.
struct Figure {
  std::string text;
  int rank;
  const char* before = "  ";
};

// The figures of leastRank or more; a figure's own separator stands only
// after the figure before it in the list.
std::string Joined(const std::vector<Figure>& figures, int leastRank) {
  std::string text;
  bool previousKept = false;
  for (const Figure& figure : figures) {
    const bool kept = figure.rank >= leastRank;
    if (kept && !text.empty()) text += previousKept ? figure.before : "  ";
    if (kept) text += figure.text;
    previousKept = kept;
  }
  return text;
}

std::string Bar(int cells, std::int32_t written, std::int32_t total) {
  const int filled = total > 0 ? static_cast<int>(static_cast<std::int64_t>(written) * cells / total) : 0;
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(cells - filled), '.') + "] ";
}

}  // namespace

std::string PhaseText(JobPhase phase) {
  switch (phase) {
    case JobPhase::Waiting: return "opening the source";
    case JobPhase::Video: return "writing the movie";
    case JobPhase::Sound: return "writing the sound track";
    case JobPhase::Committing: return "putting the files in place";
    case JobPhase::Finished: break;
  }
  return "finished";
}

std::string ProgressBarLine(const ProgressSnapshot& snapshot, int columns) {
  const std::int32_t total = snapshot.total > 0 ? snapshot.total : 0;
  const std::int32_t written = snapshot.written < 0 ? 0 : (snapshot.written > total ? total : snapshot.written);
  char number[64];
  std::vector<Figure> figures;
  figures.push_back({std::to_string(written) + "/" + std::to_string(total) + " frames", kCountRank});
  std::snprintf(number, sizeof number, "%.3f fps", snapshot.movieFps);
  figures.push_back({number, 1});
  figures.push_back({"avg " + std::to_string(snapshot.averageKbps) + " kbit/s", 2});
  figures.push_back({"max " + std::to_string(snapshot.maximumKbps) + " kbit/s", 3});
  figures.push_back({Clock(snapshot.elapsedSeconds) + " elapsed", 0});
  if (written > 0 && total > 0) {
    figures.push_back({Clock(snapshot.elapsedSeconds * (total - written) / written) + " left", 4, ", "});
  }
  if (snapshot.stopped) {
    figures.push_back({"stopped", kPhaseRank});
  } else if (snapshot.failed) {
    figures.push_back({"failed", kPhaseRank});
  } else if (snapshot.phase != JobPhase::Video) {
    figures.push_back({PhaseText(snapshot.phase), kPhaseRank});
  }

  const int room = columns - 1;
  for (int leastRank = 0; leastRank <= kPhaseRank; ++leastRank) {
    const std::string text = Joined(figures, leastRank);
    const int spare = room - static_cast<int>(text.size()) - 3;
    if (spare >= kLeastBarCells) return Bar(spare < kBarCells ? spare : kBarCells, written, total) + text;
  }
  // Too narrow for a bar: the count and the phase, else the count cut to the
  // room left.
  const std::string essential = Joined(figures, kPhaseRank);
  if (static_cast<int>(essential.size()) <= room) return essential;
  return Joined(figures, kCountRank).substr(0, room > 0 ? static_cast<std::size_t>(room) : 0);
}

}  // namespace reelpack
