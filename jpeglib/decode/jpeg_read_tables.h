// The decoding tables an image read uses: taken from DQT and DHT segments
// or from the caller's tables, and forgotten when a read starts on a new
// picture's headers.
#pragma once

#include <cstdint>

#include "jpeglib/base/jpeg_working_state.h"

// Quantisation table `id` (64 values, zigzag order) ready for the read's
// dequantiser.
void jpegTakeQuantTable(JpegWorkingState& work, int id, const std::uint16_t values[64]);
// Huffman table of class 0 (DC) or 1 (AC) and identifier `id` built for
// decoding; -6 for counts no code fits.
JPEG_STATUS jpegTakeHuffmanTable(JpegWorkingState& work, int tableClass, int id, const std::uint8_t counts[16],
                                 const std::uint8_t* values);
// Image reads start from the tables the caller set on the record (-6 for
// one that does not build); reads of headers start with none.
JPEG_STATUS jpegStartReadTables(JpegWorkingState& work, bool takeCallerTables);
