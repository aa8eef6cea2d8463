// A sound track written to its temporary file as the encoder makes it. A
// track made beside the video pass reaches the medium only once the movie
// is written (its gate opens), so a medium that fills up fails the same
// output whatever the threads: until then its bytes wait in memory, and once
// kHeldTrackBytes wait, the encoding waits too.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "converter/audio/track_sink.h"
#include "converter/base/stop_check.h"
#include "host/base/win_types.h"

namespace reelpack {

inline constexpr std::size_t kHeldTrackBytes = 2097152;

class CTrackGate {
 public:
  void Open();
  bool IsOpen();
  // Waits until the gate opens; false when stop says to give up first.
  bool WaitOpen(const StopCheck& stop);

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

class CTrackFileWriter : public TrackSink {
 public:
  // gate may be null: the track may be written at once.
  CTrackFileWriter(std::string path, CTrackGate* gate, StopCheck stop);
  ~CTrackFileWriter() override;
  CTrackFileWriter(const CTrackFileWriter&) = delete;
  CTrackFileWriter& operator=(const CTrackFileWriter&) = delete;

  // Creates the file, before anything is made for it: a folder that takes
  // no file fails the pass at once. False when it cannot (Failure says why).
  bool Create();
  // False once a write has failed (Failure says why) or, behind a closed
  // gate, stop said to give up.
  bool Put(const std::uint8_t* data, std::size_t bytes) override;
  // Writes what waits, puts the file on the medium and closes it; false (and
  // no file left) on a failure or a stop.
  bool Finish();
  // Closes and removes the file.
  void Discard();
  // The platform's reason a write failed; empty when none failed.
  const std::string& Failure() const { return failure_; }

 private:
  bool WriteHeld();
  bool Fail();

  std::string path_;
  CTrackGate* gate_;
  StopCheck stop_;
  HANDLE file_;
  std::vector<std::uint8_t> held_;
  std::string failure_;
};

}  // namespace reelpack
