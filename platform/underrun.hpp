#pragma once
// Underruns of a sound card fed from a callback, seen from the callback's own timing: a card
// that pulls a block whenever it has room has played everything it was given by the time the
// callback comes later than the sum of the blocks given since the stream began. Each such
// moment is a gap the player hears as a crackle. After gaps the device's block should grow one
// step (256 -> 512 -> 1024 frames): a little more latency instead of crackling.
#include <cstdint>
#include <limits>

namespace kes {

class UnderrunWatch {
 public:
  // Blocks of `frames` frames, from `largest` frames at most.
  explicit UnderrunWatch(int frames, int largest = 1024) : frames_(frames), largest_(largest) {}

  // One callback that began at `nowMicros` (a monotonic clock) asking for `frames` frames at
  // `rate` frames a second. True when the card ran dry before it.
  bool callback(std::int64_t nowMicros, int frames, int rate);

  // Gaps seen since the start.
  std::int64_t gaps() const { return gaps_; }
  // The block the device should now have: the current one, or the next step after two gaps
  // less than `kWindowMicros` apart.
  int wantedFrames() const { return wanted_; }
  // The device was opened again with blocks of `frames`: its stream starts afresh.
  void restart(int frames);

  static constexpr std::int64_t kWindowMicros = 10'000'000;

 private:
  int frames_;
  int largest_;
  int wanted_ = 0;
  std::int64_t anchor_ = -1;      // when the stream (or its last restart after a gap) began
  std::int64_t givenFrames_ = 0;  // frames handed over since the anchor
  std::int64_t gaps_ = 0;
  std::int64_t lastGap_ = -1;
  // A card's clock runs a little faster or slower than ours: the least lead of each second is
  // held to that of the first second after a start, by at most 200 us a second, so a slow drift
  // never reads as a gap while a stall still does.
  std::int64_t secondFrom_ = 0;
  std::int64_t secondLeast_ = 0;
  std::int64_t target_ = -1;
};

}  // namespace kes
