// The samples of a ".wav" file of 16-bit PCM behind the plain 44-byte header,
// as the manual sound device's capture and mpg123 write them.
#pragma once

#include <cstdint>
#include <vector>

// The samples after the header; empty when the bytes hold no more than the
// header.
std::vector<std::int16_t> WaveSamples(const std::vector<std::uint8_t>& wave);
