// Interpolated ("smooth") chroma up-sampling of image reads: chroma sampled
// at half the luma's width, or half its width and height, is interpolated
// from its neighbours instead of repeated; the picture's edges repeat their
// last sample. Other sample ratios are repeated.
#pragma once

#include "jpeglib/base/jpeg_working_state.h"

// Up-sampling mode 1 with some component that the filter applies to.
bool jpegSmoothUpsampling(const JpegWorkingState& work);
// Transforms MCU (column, row) of the coefficient store into the sample
// planes the filter reads; -5 when the planes cannot be had.
JPEG_STATUS jpegSmoothTakeMcu(JpegWorkingState& work, int column, int row);
// Writes MCU (column, row)'s pixels inside the written part. The MCUs
// around it must have been taken: the filter reads their edge samples.
void jpegSmoothWriteMcu(JpegWorkingState& work, int column, int row);
// Takes and writes every MCU of the written part.
JPEG_STATUS jpegWriteSmoothImage(JpegWorkingState& work);
