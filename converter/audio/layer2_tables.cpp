/*
 * Holds the fixed tables for audio synthesis: rates, scale factors, quantisation classes, per-band
 * allocation tables and the window. It also builds the 64 by 32 synthesis matrix and its transpose
 * once, on first request. The allocation tables are assembled at compile time from band ranges
 * that each share a code width and a list of class indexes.
 */
#include "converter/audio/layer2_tables.h"

#include <cmath>
#include <numbers>

namespace reelpack {

namespace layer2 {

// Sixteen entries by code; the first and last, -1 and 0, are not rates.
const std::int32_t kBitRates[16] = {-1,     32000,  48000,  56000,  64000,  80000,  96000,  112000,
                                    128000, 160000, 192000, 224000, 256000, 320000, 384000, 0};

// Three rates, with 0 in the fourth entry.
const std::int32_t kSampleRates[4] = {44100, 48000, 32000, 0};

// clang-format off
const std::int32_t kScaleFactors[64] = {
    65536, 52015, 41285, 32768, 26007, 20642, 16384, 13003,
    10321, 8192, 6501, 5160, 4096, 3250, 2580, 2048,
    1625, 1290, 1024, 812, 645, 512, 406, 322,
    256, 203, 161, 128, 101, 80, 64, 50,
    40, 32, 25, 20, 16, 12, 10, 8,
    6, 5, 4, 3, 2, 2, 1, 1,
    1, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

const QuantClass kQuantClasses[18] = {
    {0, 0, false, 0, 0, 1},
    {3, 5, true, 43690, 16384, 2},
    {5, 7, true, 52428, 16384, 4},
    {9, 10, true, 58254, 16384, 8},
    {7, 3, false, 37449, 8192, 4},
    {15, 4, false, 34952, 4096, 8},
    {31, 5, false, 33825, 2048, 16},
    {63, 6, false, 33288, 1024, 32},
    {127, 7, false, 33026, 512, 64},
    {255, 8, false, 32896, 256, 128},
    {511, 9, false, 32832, 128, 256},
    {1023, 10, false, 32800, 64, 512},
    {2047, 11, false, 32784, 32, 1024},
    {4095, 12, false, 32776, 16, 2048},
    {8191, 13, false, 32772, 8, 4096},
    {16383, 14, false, 32770, 4, 8192},
    {32767, 15, false, 32769, 2, 16384},
    {65535, 16, false, 32768, 1, 32768},
};

namespace {

// Each list maps an allocation code to a class index from 0 to 17, within kQuantClasses' 18
// entries. A range with nbal 4 has 16 listed codes, nbal 3 has 8 and nbal 2 has 4; the shorter
// lists leave the rest zero.
constexpr std::uint8_t kLowBands[16] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
constexpr std::uint8_t kMiddleBands[16] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17};
constexpr std::uint8_t kHighBands[16] = {0, 1, 2, 4, 3, 5, 6, 17};
constexpr std::uint8_t kTopBands[16] = {0, 1, 2, 17};
constexpr std::uint8_t kNarrowLowBands[16] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::uint8_t kNarrowHighBands[16] = {0, 1, 2, 3, 5, 6, 7, 8};

// Bands first to last, both inclusive, share one nbal and one class list.
struct BandRange {
  int first;
  int last;
  std::uint8_t nbal;
  const std::uint8_t* classes;
};

// Runs at compile time. Because table is value-initialised, a band no range covers keeps nbal 0
// and class 0 for every code; on overlap a later range would overwrite an earlier one.
constexpr AllocationTable MakeTable(const BandRange* ranges, int count) {
  AllocationTable table{};
  for (int r = 0; r < count; ++r) {
    for (int band = ranges[r].first; band <= ranges[r].last; ++band) {
      table.nbal[band] = ranges[r].nbal;
      for (int code = 0; code < 16; ++code) table.classOf[band][code] = ranges[r].classes[code];
    }
  }
  return table;
}

// Table L covers bands 0 to 29 and table S covers bands 0 to 11; any bands above keep nbal 0.
constexpr BandRange kRangesL[] = {
    {0, 2, 4, kLowBands}, {3, 10, 4, kMiddleBands}, {11, 22, 3, kHighBands}, {23, 29, 2, kTopBands}};
constexpr BandRange kRangesS[] = {{0, 1, 4, kNarrowLowBands}, {2, 11, 3, kNarrowHighBands}};

// Written only by BuildMatrix, which is reached through EnsureMatrix.
SynthesisMatrix g_matrix;
TransposedSynthesisMatrix g_transposed;

// Rows 0 to 16 and 33 to 48 from the cosine; the others follow exactly from
// its symmetries, so the table has them whatever the library's rounding:
// row 32 - i is row i negated, row 96 - i is row i.
bool BuildMatrix() {
  // Rows rise in order, so rows 32 - i and 96 - i are filled before rows 17 to 32 and 49 to 63
  // copy them; row 32 is row 0 negated.
  for (int i = 0; i < 64; ++i) {
    for (int k = 0; k < 32; ++k) {
      if (i > 16 && i <= 32) {
        g_matrix[i][k] = -g_matrix[32 - i][k];
      } else if (i > 48) {
        g_matrix[i][k] = g_matrix[96 - i][k];
      } else {
        // The cast truncates toward zero. Row 16's angle is an odd multiple of pi/2, whose
        // computed cosine misses 0 by far less than 1/32768, so its entries become 0. Row 48's
        // angle is an odd multiple of pi, which gives -32768.
        g_matrix[i][k] = static_cast<std::int32_t>(std::cos((16 + i) * (2 * k + 1) * std::numbers::pi / 64) * 32768);
      }
      // The transpose is filled in the same pass, so it matches the matrix entry for entry.
      g_transposed[k][i] = g_matrix[i][k];
    }
  }
  return true;
}

bool EnsureMatrix() {
  // As a function-local static, BuildMatrix runs once, on the first call to either accessor, and
  // C++ makes concurrent first calls wait for it.
  static const bool built = BuildMatrix();
  return built;
}

}  // namespace

// constinit requires these to be built as constants, so they are ready before any dynamic
// initialisation runs.
constinit const AllocationTable kAllocationTableL = MakeTable(kRangesL, 4);
constinit const AllocationTable kAllocationTableS = MakeTable(kRangesS, 2);

// Builds the matrix on first use, then returns it.
const SynthesisMatrix& Matrix() {
  EnsureMatrix();
  return g_matrix;
}

const TransposedSynthesisMatrix& TransposedMatrix() {
  EnsureMatrix();
  return g_transposed;
}

// clang-format off
const std::int32_t kWindow[512] = {
    0, 0, 0, 0, 0, 0, 0, -1,
    -1, -1, -1, -1, -1, -2, -2, -2,
    -2, -3, -3, -3, -4, -4, -5, -5,
    -6, -7, -8, -8, -9, -10, -12, -13,
    -14, -15, -17, -19, -20, -22, -24, -26,
    -29, -31, -34, -36, -39, -42, -45, -48,
    -52, -55, -58, -62, -66, -69, -73, -77,
    -80, -84, -88, -91, -95, -98, -101, -104,
    106, 109, 111, 112, 113, 114, 114, 113,
    112, 110, 107, 104, 100, 94, 88, 81,
    73, 63, 53, 41, 28, 14, -1, -18,
    -36, -55, -76, -98, -122, -147, -173, -200,
    -229, -259, -290, -322, -355, -389, -424, -459,
    -495, -532, -568, -605, -641, -678, -714, -749,
    -783, -817, -849, -879, -908, -935, -959, -981,
    -1000, -1016, -1028, -1037, -1042, -1043, -1040, -1031,
    1018, 1000, 976, 946, 911, 869, 822, 767,
    707, 640, 565, 485, 397, 302, 201, 92,
    -22, -144, -272, -407, -547, -694, -846, -1003,
    -1165, -1331, -1502, -1675, -1852, -2031, -2212, -2394,
    -2576, -2758, -2939, -3118, -3294, -3467, -3635, -3798,
    -3955, -4104, -4245, -4377, -4499, -4609, -4708, -4792,
    -4863, -4919, -4958, -4979, -4983, -4967, -4931, -4875,
    -4796, -4694, -4569, -4420, -4246, -4046, -3820, -3567,
    3287, 2979, 2644, 2280, 1888, 1467, 1018, 541,
    35, -499, -1061, -1650, -2266, -2909, -3577, -4270,
    -4987, -5727, -6490, -7274, -8077, -8899, -9739, -10594,
    -11464, -12347, -13241, -14144, -15056, -15973, -16895, -17820,
    -18744, -19668, -20588, -21503, -22410, -23308, -24195, -25068,
    -25926, -26767, -27589, -28389, -29166, -29919, -30644, -31342,
    -32009, -32645, -33247, -33814, -34346, -34839, -35295, -35710,
    -36084, -36417, -36707, -36954, -37156, -37315, -37428, -37496,
    37519, 37496, 37428, 37315, 37156, 36954, 36707, 36417,
    36084, 35710, 35295, 34839, 34346, 33814, 33247, 32645,
    32009, 31342, 30644, 29919, 29166, 28389, 27589, 26767,
    25926, 25068, 24195, 23308, 22410, 21503, 20588, 19668,
    18744, 17820, 16895, 15973, 15056, 14144, 13241, 12347,
    11464, 10594, 9739, 8899, 8077, 7274, 6490, 5727,
    4987, 4270, 3577, 2909, 2266, 1650, 1061, 499,
    -35, -541, -1018, -1467, -1888, -2280, -2644, -2979,
    3287, 3567, 3820, 4046, 4246, 4420, 4569, 4694,
    4796, 4875, 4931, 4967, 4983, 4979, 4958, 4919,
    4863, 4792, 4708, 4609, 4499, 4377, 4245, 4104,
    3955, 3798, 3635, 3467, 3294, 3118, 2939, 2758,
    2576, 2394, 2212, 2031, 1852, 1675, 1502, 1331,
    1165, 1003, 846, 694, 547, 407, 272, 144,
    22, -92, -201, -302, -397, -485, -565, -640,
    -707, -767, -822, -869, -911, -946, -976, -1000,
    1018, 1031, 1040, 1043, 1042, 1037, 1028, 1016,
    1000, 981, 959, 935, 908, 879, 849, 817,
    783, 749, 714, 678, 641, 605, 568, 532,
    495, 459, 424, 389, 355, 322, 290, 259,
    229, 200, 173, 147, 122, 98, 76, 55,
    36, 18, 1, -14, -28, -41, -53, -63,
    -73, -81, -88, -94, -100, -104, -107, -110,
    -112, -113, -114, -114, -113, -112, -111, -109,
    106, 104, 101, 98, 95, 91, 88, 84,
    80, 77, 73, 69, 66, 62, 58, 55,
    52, 48, 45, 42, 39, 36, 34, 31,
    29, 26, 24, 22, 20, 19, 17, 15,
    14, 13, 12, 10, 9, 8, 8, 7,
    6, 5, 5, 4, 4, 3, 3, 3,
    2, 2, 2, 2, 1, 1, 1, 1,
    1, 1, 0, 0, 0, 0, 0, 0,
};
// clang-format on

}  // namespace layer2

}  // namespace reelpack
