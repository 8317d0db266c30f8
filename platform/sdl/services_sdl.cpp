/*
 * Opens web addresses through SDL, and supplies a seed and two rates measured over the last
 * second. While queued_ is set, openUrl only stores the address under mutex_, and openQueued opens
 * it later. The two rate methods keep sliding windows in microseconds, need now to never run
 * backwards, and publish their results through atomics.
 */
#include "platform/sdl/services_sdl.hpp"

#include <SDL.h>

#include <chrono>
#include <cstdio>

namespace kes {

void SdlBrowser::openUrl(const std::string& url, const std::string& /*target*/) {
  // The system browser decides about windows; the target has no meaning here.
  if (url.empty()) return;
  if (!queued_.load()) {
    openNow(url);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_.push_back(url);
}

void SdlBrowser::openQueued() {
  std::vector<std::string> urls;
  {
    // The swap empties the queue under the lock; opening happens after it, so a slow browser start
    // does not block openUrl.
    std::lock_guard<std::mutex> lock(mutex_);
    urls.swap(waiting_);
  }
  for (const std::string& url : urls) openNow(url);
}

void SdlBrowser::openNow(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0)
    std::fprintf(stderr, "kestrune: cannot open %s: %s\n", url.c_str(), SDL_GetError());
}

std::uint64_t SdlClock::seedFromClock() const {
  auto ns = std::chrono::system_clock::now().time_since_epoch();
  auto v =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count());
  // Spread the low-entropy high bits (splitmix finaliser).
  v ^= v >> 30;
  v *= 0xbf58476d1ce4e5b9ULL;
  v ^= v >> 27;
  v *= 0x94d049bb133111ebULL;
  v ^= v >> 31;
  return v;
}

void SdlClock::presentTick(std::int64_t now, bool presented) {
  const std::int64_t second = 1000000;
  // A call without a present still ages the window, so the rate falls to 0 when presenting stops.
  // One present every 16667 microseconds gives 60.
  if (presented) presents_.push_back(now);
  while (!presents_.empty() && presents_.front() <= now - second) presents_.pop_front();
  shown_.store(static_cast<double>(presents_.size()), std::memory_order_relaxed);
}

void SdlClock::workDone(std::int64_t now, std::int64_t workMicros) {
  const std::int64_t second = 1000000;
  work_.push_back(workMicros);
  workAt_.push_back(now);
  // workSum_ follows work_, sparing a full sum per call; work_ and workAt_ must grow and shrink
  // together.
  workSum_ += workMicros;
  while (!workAt_.empty() && workAt_.front() <= now - second) {
    workSum_ -= work_.front();
    work_.pop_front();
    workAt_.pop_front();
  }
  double avg =
      work_.empty() ? 0 : static_cast<double>(workSum_) / static_cast<double>(work_.size());
  // An average of 4000 microseconds gives 250 per second.
  real_.store(avg > 0 ? 1e6 / avg : 0, std::memory_order_relaxed);
}

}  // namespace kes
