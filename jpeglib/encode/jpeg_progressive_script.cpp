// The fixed scan scripts of the progressive encoder, by JPEG colour and
// component count.
#include <new>

#include "jpeglib/encode/jpeg_progressive.h"

namespace {

// jpegBuildProgressiveScript expands this into one scan over components 0 to count-1, in that
// order.
constexpr int kAll = -1;  // a DC scan over every component

// start and end are the spectral band in zigzag positions, and high and low the point-transform
// bits; a high of 0 makes a first scan, any other value a refinement of the bits above low.
struct ScriptScan {
  int component;  // kAll or one component's position
  int start, end, high, low;
};

// DC keeps back one bit, AC comes in bands 1..5 and 6..63 with two bits held back, then 1..63 is
// refined down to one held bit, and last come the final DC bit and the final AC bit.
constexpr ScriptScan kGrey[] = {
    {kAll, 0, 0, 0, 1}, {0, 1, 5, 0, 2}, {0, 6, 63, 0, 2}, {0, 1, 63, 2, 1}, {kAll, 0, 0, 1, 0}, {0, 1, 63, 1, 0},
};
// Every scan has high and low 0, so each band is coded once at full precision and no refinement
// follows.
constexpr ScriptScan kTwoOther[] = {
    {kAll, 0, 0, 0, 0}, {0, 1, 5, 0, 0}, {1, 1, 5, 0, 0}, {0, 6, 63, 0, 0}, {1, 6, 63, 0, 0},
};
constexpr ScriptScan kThreePlain[] = {
    {kAll, 0, 0, 0, 1}, {0, 1, 5, 0, 0},  {1, 1, 5, 0, 0},  {2, 1, 5, 0, 0},
    {kAll, 0, 0, 1, 0}, {0, 6, 63, 0, 0}, {1, 6, 63, 0, 0}, {2, 6, 63, 0, 0},
};
constexpr ScriptScan kYCbCr[] = {
    {kAll, 0, 0, 0, 1}, {0, 1, 5, 0, 2},    {2, 1, 63, 0, 1}, {1, 1, 63, 0, 1}, {0, 6, 63, 0, 2},
    {0, 1, 63, 2, 1},   {kAll, 0, 0, 1, 0}, {2, 1, 63, 1, 0}, {1, 1, 63, 1, 0}, {0, 1, 63, 1, 0},
};
constexpr ScriptScan kFourPlain[] = {
    {kAll, 0, 0, 0, 1}, {0, 1, 5, 0, 0},  {1, 1, 5, 0, 0},  {2, 1, 5, 0, 0},  {3, 1, 5, 0, 0},
    {kAll, 0, 0, 1, 0}, {0, 6, 63, 0, 0}, {1, 6, 63, 0, 0}, {2, 6, 63, 0, 0}, {3, 6, 63, 0, 0},
};
constexpr ScriptScan kYCbCrA[] = {
    {kAll, 0, 0, 0, 1}, {0, 1, 5, 0, 2},    {2, 1, 63, 0, 1}, {1, 1, 63, 0, 1}, {3, 1, 63, 0, 0}, {0, 6, 63, 0, 2},
    {0, 1, 63, 2, 1},   {kAll, 0, 0, 1, 0}, {2, 1, 63, 1, 0}, {1, 1, 63, 1, 0}, {0, 1, 63, 1, 0},
};

struct Script {
  const ScriptScan* scans;
  int count;
};

// The count comes from the array's length, so of(kGrey) gives six scans.
template <std::size_t N>
constexpr Script of(const ScriptScan (&scans)[N]) {
  return {scans, static_cast<int>(N)};
}

// JPEG_COLOR_OTHER takes the two-component and the plain three- and four-component scripts. Any
// pair not listed returns a null script, which the caller turns into JPEG_INVALID_PROPERTIES.
Script scriptFor(int color, int channels) {
  const bool other = color == JPEG_COLOR_OTHER;
  if (color == JPEG_COLOR_GRAY && channels == 1) return of(kGrey);
  if (other && channels == 2) return of(kTwoOther);
  if ((color == JPEG_COLOR_RGB || other) && channels == 3) return of(kThreePlain);
  if (color == JPEG_COLOR_YCBCR && channels == 3) return of(kYCbCr);
  if ((color == JPEG_COLOR_RGBA || other) && channels == 4) return of(kFourPlain);
  if (color == JPEG_COLOR_YCBCRA && channels == 4) return of(kYCbCrA);
  return {nullptr, 0};
}

}  // namespace

JPEG_STATUS jpegBuildProgressiveScript(const JpegWorkingState& work, std::unique_ptr<JPEG_SCAN[]>& script,
                                       int& scanCount) {
  const int channels = work.frame.componentCount;
  const Script chosen = scriptFor(work.fields.jpegColor, channels);
  if (chosen.scans == nullptr) return JPEG_INVALID_PROPERTIES;
  // The allocation does not throw; on failure JPEG_MEMORY_ERROR is returned and scanCount is left
  // as it was.
  script.reset(new (std::nothrow) JPEG_SCAN[static_cast<std::size_t>(chosen.count)]);
  if (!script) return JPEG_MEMORY_ERROR;
  for (int i = 0; i < chosen.count; ++i) {
    const ScriptScan& from = chosen.scans[i];
    JPEG_SCAN& scan = script[i];
    // A kAll entry becomes a scan of every component in order, so three components give 0, 1 and
    // 2. Any other entry is a scan of its one component.
    scan.componentCount = from.component == kAll ? channels : 1;
    for (int c = 0; c < scan.componentCount; ++c) scan.component[c] = from.component == kAll ? c : from.component;
    scan.spectralStart = from.start;
    scan.spectralEnd = from.end;
    scan.approxHigh = from.high;
    scan.approxLow = from.low;
  }
  // Set only on success, together with the filled script.
  scanCount = chosen.count;
  return JPEG_SUCCESS;
}
