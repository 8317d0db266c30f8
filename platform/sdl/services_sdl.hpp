#pragma once
// The small services of the real game: links, advertising (none on the desktop), the clock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services.hpp"

namespace kes {

// Opens links in the system browser. When the game runs on a thread of its own, links wait
// in a queue for the window's thread (SDL wants it there), which opens them with openQueued().
class SdlBrowser : public Browser {
 public:
  void openUrl(const std::string& url, const std::string& target) override;
  void setQueued(bool queued) { queued_.store(queued); }
  // Window's thread: opens the links asked for since the last call.
  void openQueued();

 private:
  static void openNow(const std::string& url);
  std::atomic<bool> queued_{false};
  std::mutex mutex_;
  std::vector<std::string> waiting_;
};

// No advertising service on the desktop: every request does nothing.
class DesktopAds : public Ads {
 public:
  void init(const std::string&, const std::string&) override {}
  void loadInterstitial() override {}
  void showInterstitial() override {}
};

// Frame-rate readouts fed by the frame loop. Presents are counted by the thread that presents,
// frame work by the thread that runs the game; the game may read either from its own thread.
class SdlClock : public Clock {
 public:
  std::uint64_t seedFromClock() const override;
  double fpsShown() const override { return shown_.load(std::memory_order_relaxed); }
  double fpsReal() const override { return real_.load(std::memory_order_relaxed); }

  // A present happened at nowMicros (or none: the window of the last second still slides).
  void presentTick(std::int64_t nowMicros, bool presented);
  // A game frame ended at nowMicros after workMicros of work.
  void workDone(std::int64_t nowMicros, std::int64_t workMicros);
  // Both at once, for a loop that does everything on one thread.
  void frameDone(std::int64_t nowMicros, std::int64_t workMicros, bool presented) {
    presentTick(nowMicros, presented);
    workDone(nowMicros, workMicros);
  }

 private:
  std::deque<std::int64_t> presents_;  // present times within the last second
  std::deque<std::int64_t> work_;      // work micros of the frames of the last second
  std::deque<std::int64_t> workAt_;
  std::int64_t workSum_ = 0;
  std::atomic<double> shown_{0}, real_{0};
};

}  // namespace kes
