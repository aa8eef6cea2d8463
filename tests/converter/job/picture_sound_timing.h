// The figures the job tests hold picture and sound together by.
#pragma once

#include <cstdint>

namespace job_test {

// A source frame at the standard rate, 30000/1001 frames a second.
inline constexpr double kSourceFrameMs = 1000.0 * 1001 / 30000;
// The job's default frame-rate mode halves every test stream (all of 14
// frames a second or more): movie frame i is source frame i x 2 + 1.
inline constexpr std::uint32_t kFrameStep = 2;
// What an MP3 encoder holds back before the first sample: the decoder's 529
// samples and the encoder's 576, as the usual encoders do.
inline constexpr int kEncoderDelaySamples = 576 + 529;

}  // namespace job_test
