// The conversion job's record.
#include <gtest/gtest.h>

#include "converter/job/conversion_job_record.h"

using reelpack::CMpegFileConv;

namespace {

// The three constructor arguments land, in order, in the audio bit-rate index, sample-rate index
// and stereo flag. The progress counts, output folder, source rate, state and thread handle all
// start at zero or empty.
TEST(JobRecord, ConstructorSetsTheAudioChoicesAndClearsProgress) {
  CMpegFileConv job(3, 1, 0);
  EXPECT_EQ(job.m_audioBitRateIndex, 3);
  EXPECT_EQ(job.m_sampleRateIndex, 1);
  EXPECT_EQ(job.m_stereo, 0);
  EXPECT_EQ(job.m_done, 0);
  EXPECT_EQ(job.m_framesWritten, 0);
  EXPECT_EQ(job.m_framesTotal, 0);
  EXPECT_STREQ(job.m_outputFolder, "");
  EXPECT_EQ(job.m_sourceFps, 0.0);
  EXPECT_EQ(job.State(), 0u);
  EXPECT_EQ(job.ThreadHandle(), nullptr);
}

}  // namespace
