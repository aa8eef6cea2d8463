/*
 * Constructs the job from its three audio settings; every other field keeps its in-class default.
 */
#include "converter/job/conversion_job_record.h"

namespace reelpack {

CMpegFileConv::CMpegFileConv(std::int32_t audioBitRateIndex, std::int32_t sampleRateIndex, std::int32_t stereo)
    : m_audioBitRateIndex(audioBitRateIndex), m_sampleRateIndex(sampleRateIndex), m_stereo(stereo) {}

}  // namespace reelpack
