#pragma once
// A simfile's timing: beat positions to seconds from the audio's start, under BPM changes,
// stops, delays, warps and the offset (not part of the library's interface).
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kes::formats {

struct SimfileTiming {
  double offset = 0;  // #OFFSET: seconds; beat 0 lies at -offset in the audio
  std::vector<std::pair<double, double>> bpms;    // beat, beats per minute
  std::vector<std::pair<double, double>> stops;   // beat, seconds (after that beat's row)
  std::vector<std::pair<double, double>> delays;  // beat, seconds (before that beat's row)
  std::vector<std::pair<double, double>> warps;   // beat, beats skipped
  std::vector<std::pair<double, double>> fakes;   // beat, beats whose notes are not notes
};

// Highest tempo taken: anything faster is a broken file, not music.
inline constexpr double kMaxBpm = 100000;

class BeatClock {
 public:
  // False with `why` when the timing cannot give times (no tempo, a tempo that is not above 0
  // or is absurd); segments that are only unsound (a negative stop) are left out, each with
  // a warning.
  bool build(const SimfileTiming& timing, std::vector<std::string>& warnings, std::string& why);
  // Seconds from the audio's first sample of a row at `beat` (>= 0), or nothing when the row
  // lies in a warp or a fake segment and so holds no notes.
  std::optional<double> seconds(double beat) const;

 private:
  struct Point {
    double beat;
    double arrive;          // when the scroll reaches the beat
    double delay;           // delays at the beat: before its row
    double leave;           // arrive + delay + stops
    double secondsPerBeat;  // after the beat
  };
  std::vector<Point> points_;
  std::vector<std::pair<double, double>> skipped_;  // [from, to) beats of warps and fakes
  double offset_ = 0;
};

}  // namespace kes::formats
