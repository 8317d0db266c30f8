#include "platform/underrun.hpp"

#include <algorithm>

namespace kes {

bool UnderrunWatch::callback(std::int64_t now, int frames, int rate) {
  if (wanted_ == 0) wanted_ = frames_;
  if (rate <= 0 || frames <= 0) return false;
  auto begin = [&] {
    anchor_ = now;
    givenFrames_ = frames;
    secondFrom_ = now;
    secondLeast_ = std::numeric_limits<std::int64_t>::max();
    target_ = -1;
  };
  if (anchor_ < 0) {
    begin();
    return false;
  }
  // When the card would have played out everything given, had it started at the anchor. It
  // started a little later (after the first block came), so this never reports a gap early.
  const std::int64_t lead = anchor_ + givenFrames_ * 1'000'000 / rate - now;
  // The lead is what the card still holds, less the moment its stream took to start: a
  // callback that is merely late, not after the card ran dry, keeps it above 0.
  constexpr std::int64_t slack = 500;
  if (lead < -slack) {
    ++gaps_;
    if (lastGap_ >= 0 && now - lastGap_ < kWindowMicros && wanted_ < largest_)
      wanted_ = std::min(largest_, wanted_ * 2);
    lastGap_ = now;
    begin();  // the card starts again from this block
    return true;
  }
  givenFrames_ += frames;
  secondLeast_ = std::min(secondLeast_, lead);
  if (now - secondFrom_ >= 1'000'000) {
    if (target_ < 0)
      target_ = std::max<std::int64_t>(0, secondLeast_);
    else
      anchor_ += std::clamp<std::int64_t>(target_ - secondLeast_, -200, 200);
    secondFrom_ = now;
    secondLeast_ = std::numeric_limits<std::int64_t>::max();
  }
  return false;
}

void UnderrunWatch::restart(int frames) {
  frames_ = frames;
  wanted_ = std::max(wanted_, frames);
  anchor_ = -1;
  givenFrames_ = 0;
  lastGap_ = -1;
}

}  // namespace kes
