/*
 * Support for the audio-export tests. SetUp points the host at the built module and makes the out
 * folder. Each test builds a job with Job from a system stream written by StreamOf, then reads the
 * written track back through Probe and ProbeValue. TearDown resets the host's failures, call log,
 * module path and the registry-file variable so none carries into the next test.
 */
#include "tests/converter/audio/audio_export_test_support.h"

#include <cstdlib>
#include <filesystem>

#include "common/sjis_string.h"
#include "host/base/call_log.h"
#include "host/module/module_api.h"
#include "tests/converter/audio/layer2_test_support.h"
#include "tests/converter/audio/system_stream_builder.h"
#include "tests/support/pcm_signal.h"

namespace layer2_test {

void AudioExportTest::SetUp() {
  HostSetModulePath(NOVEL_BINARY_DIR "/bin/reelpack");
  std::filesystem::create_directories(dir_.HostPath("out"));
}

void AudioExportTest::TearDown() {
  HostClearFailures();
  HostCallLogEnable(false);
  HostSetModulePath("");
  unsetenv("NOVEL_REGISTRY_FILE");
}

std::unique_ptr<reelpack::CMpegFileConv> AudioExportTest::Job(const std::string& input, int encoder, int bitRateIndex,
                                                              int sampleRateIndex, bool stereo) {
  // The stereo flag reaches the job as 1 or 0. Encoder 0 writes clip.mp3 and 1 writes clip.ogg, as
  // the export tests use it.
  auto job = std::make_unique<reelpack::CMpegFileConv>(bitRateIndex, sampleRateIndex, stereo ? 1 : 0);
  job->m_encoder = encoder;
  StrCopy(job->m_inputPath, sizeof(job->m_inputPath), input.c_str());
  StrCopy(job->m_outputFolder, sizeof(job->m_outputFolder), dir_.HostPath("out").c_str());
  return job;
}

std::string AudioExportTest::StreamOf(const std::string& fixture, const std::string& name) {
  return dir_.WriteFile(name, AudioSystemStream(ReadFileBytes(FixturePath(fixture))));
}

bool AudioExportTest::Exists(const std::string& name) const { return std::filesystem::exists(OutPath(name)); }

std::string AudioExportTest::Probe(const std::string& path) {
  return pcm_signal::Output(
      "ffprobe -v error -select_streams a:0 -show_entries "
      "stream=codec_name,sample_rate,channels,bit_rate -of default=nw=1 '" +
      path + "'");
}

// Returns the text after "key=" up to the line's end, or to the end of the probe text when no
// newline follows. For example, sample_rate in "sample_rate=22050\nchannels=1" gives "22050", and
// an absent key gives an empty string.
std::string ProbeValue(const std::string& probe, const std::string& key) {
  const std::size_t at = probe.find(key + "=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size() + 1;
  return probe.substr(start, probe.find('\n', start) - start);
}

}  // namespace layer2_test
