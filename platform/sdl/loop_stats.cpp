/*
 * Sums up the logic frames' figures and prints them as a line on stderr from a separate thread, so
 * the frame loop does not wait for the output. frame() adds to the totals in s; print() packs them
 * with the audio figures into a Report, hands it over under the mutex and starts a new period;
 * run() waits for that report, adds the CPU shares and formats it.
 */
#include "platform/sdl/loop_stats.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/game.hpp"
#include "platform/sdl/loop.hpp"
#include "platform/sdl/mixer_device.hpp"
#include "platform/sdl/thread_cpu.hpp"

namespace kes {

LoopStats::~LoopStats() {
  if (!printer_.joinable()) return;
  {
    // Set under the lock, so the printer cannot find stop_ false and then miss the notify before
    // it sleeps.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  printer_.join();
}

void LoopStats::frame(const FrontEndParts& parts, std::int64_t measured, std::int64_t late,
                      std::int64_t stepTook, std::int64_t workTook) {
  ++s.frames;
  s.work += workTook;
  s.step += stepTook;
  s.worstFrame = std::max(s.worstFrame, measured);
  s.worstLate = std::max(s.worstLate, late);
  if (parts.sync && parts.sync->locked())
    s.worstError = std::max(s.worstError, std::fabs(parts.sync->lastError()));
}

void LoopStats::print(const Game& game, const FrontEndParts& parts, std::int64_t now) {
  // Takes a copy of s, so the printer never reads the totals the loop is changing. Starved frames
  // become milliseconds: 480 at a rate of 48000 give 10.
  Report r{game.scene().name(),
           game.targetFps(),
           static_cast<double>(now - from) / 1e6,
           s,
           parts.device ? parts.device->takeWorstCallbackMicros() : 0.0,
           parts.device ? parts.device->gaps() : 0,
           parts.device ? parts.device->blockFrames() : 0,
           parts.device ? parts.device->shortSlice() : -1,
           parts.device ? parts.device->reportedLatencyMs() : -1,
           parts.mixer ? 1000.0 * static_cast<double>(parts.mixer->starvedFrames()) /
                             std::max(1, parts.mixer->rate)
                       : 0.0};
  // Started with the first report, so a run without stats has no printer thread.
  if (!printer_.joinable()) printer_ = std::thread([this] { run(); });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = std::move(r);  // a second the printer has not reached yet is dropped
    fresh_ = true;
  }
  wake_.notify_one();
  s = Second{};
  // Rates divide by the real span: 1000 frames in 1.25 s print as 800 frames/s.
  from = now;
}

void LoopStats::run() {
  nameThisThread("kes-stats");
  lowerThisThread();
  ThreadCpu cpu;
  cpu.watch(watched_);
  cpu.sample(monotonicMicros());  // the first second's shares start here
  for (;;) {
    Report r;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || fresh_; });
      // Stopping comes first: a report still pending at shutdown is not printed.
      if (stop_) return;
      // Moved out so that the slow formatting and output run without the lock, which print()
      // needs.
      r = std::move(pending_);
      fresh_ = false;
    }
    cpu.sample(monotonicMicros());
    char cpuText[96] = "CPU not measured";
    if (cpu.available())
      std::snprintf(cpuText, sizeof cpuText, "CPU %.1f %% of a core (logic thread %.1f %%)",
                    cpu.gameShare() * 100, cpu.watchedShare() * 100);
    const Second& v = r.s;
    // The averages divide by at least 1, so a period without presents shows 0 us.
    std::fprintf(stderr,
                 "stats: %s at %d fps: %.0f frames/s, %.0f presents/s; %s; worst lateness "
                 "%lld us; worst picture gap %.1f ms; step %.0f us, present %.0f us, frame "
                 "work %.0f us (averages); worst frame %lld us; audio callback worst %.0f us; "
                 "audio gaps %lld, block %d frames, short slice %s, server latency %d ms, "
                 "streams late %.1f ms; sync error worst %.1f ms\n",
                 r.scene.c_str(), r.fps, static_cast<double>(v.frames) / r.secs,
                 static_cast<double>(v.presents) / r.secs, cpuText,
                 static_cast<long long>(v.worstLate), static_cast<double>(v.worstGap) / 1000,
                 static_cast<double>(v.step) / std::max<std::int64_t>(1, v.frames),
                 static_cast<double>(v.present) / std::max<std::int64_t>(1, v.presents),
                 static_cast<double>(v.work) / std::max<std::int64_t>(1, v.frames),
                 static_cast<long long>(v.worstFrame), r.callbackWorst,
                 static_cast<long long>(r.audioGaps), r.audioBlock,
                 r.audioSlice > 0    ? "yes"
                 : r.audioSlice == 0 ? "no"
                                     : "-",
                 r.audioLatencyMs, r.streamsLateMs, v.worstError * 1000);
  }
}

// The caller keeps done, which is set even without stats, so later calls return at once. The stamp
// is wall-clock time, comparable with times taken outside this process.
void noteFirstPresent(bool stats, bool& done) {
  if (done) return;
  done = true;
  if (!stats) return;
  const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  std::fprintf(stderr, "stats: first frame presented at %lld ns\n", static_cast<long long>(wall));
}

}  // namespace kes
