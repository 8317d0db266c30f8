#pragma once
// The small services of the real game: links, advertising (none on the desktop), the clock.
#include <cstdint>
#include <deque>

#include "platform/services.hpp"

namespace kes {

class SdlBrowser : public Browser {
 public:
  void openUrl(const std::string& url, const std::string& target) override;
};

// No advertising service on the desktop: every request does nothing.
class DesktopAds : public Ads {
 public:
  void init(const std::string&, const std::string&) override {}
  void loadInterstitial() override {}
  void showInterstitial() override {}
};

// Frame-rate readouts fed by the frame loop.
class SdlClock : public Clock {
 public:
  std::uint64_t seedFromClock() const override;
  double fpsShown() const override { return shown_; }
  double fpsReal() const override { return real_; }

  // The loop reports each frame: when it ended, how long its work took, whether it presented.
  void frameDone(std::int64_t nowMicros, std::int64_t workMicros, bool presented);

 private:
  std::deque<std::int64_t> presents_;  // present times within the last second
  std::deque<std::int64_t> work_;      // work micros of the frames of the last second
  std::deque<std::int64_t> workAt_;
  std::int64_t workSum_ = 0;
  double shown_ = 0, real_ = 0;
};

}  // namespace kes
