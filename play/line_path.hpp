#pragma once
// Where the hit line has stood over the last moments: the ends of its recent frames, on the
// game's clock and in ticks. A press that reaches the game late is judged as of its own moment:
// its shot starts where the line stood then and is judged where the line stood when it met a
// note, so a late arrival costs nothing.
#include <cstdint>
#include <deque>

#include "platform/input.hpp"

namespace kes {

struct LinePlace {
  std::int64_t micros = 0;  // the game's clock
  double ticks = 0;         // ticks since the line was made
  double y = 0;
  bool gateOpen = true;  // whether a press seen at this moment could fire (the fader clear)
};

class LinePath {
 public:
  // How far back the path reaches: a little beyond the oldest age an event is judged at.
  static constexpr std::int64_t kKeepMicros = kMaxInputAgeMicros + 50'000;

  // The end of a frame; neither the clock nor the ticks go backwards.
  void add(const LinePlace& p);
  bool empty() const { return places_.empty(); }
  // Where the line stood at `micros`: between two kept places on the straight line between
  // them (a frame's motion is even); before the oldest, the oldest; after the newest, the newest.
  // The gate is the one of the frame end at or after `micros`: a press on time would have been
  // seen there.
  LinePlace atMicros(std::int64_t micros) const;
  // The same by ticks: the line's y when `ticks` had run.
  double yAtTicks(double ticks) const;

 private:
  std::deque<LinePlace> places_;
};

}  // namespace kes
