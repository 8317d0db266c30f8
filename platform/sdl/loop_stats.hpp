#pragma once
// The figures of the desktop loop (KES_STATS): one line a second on stderr. The logic thread
// only counts: reading every thread's CPU time from /proc takes a few milliseconds with the GL
// driver's threads, and done there it would make the next frames late, the figures reporting
// their own cost. A thread of its own samples and prints instead.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kes {

class Game;
struct FrontEndParts;

class LoopStats {
 public:
  struct Second {
    std::int64_t frames = 0, presents = 0, work = 0, worstFrame = 0, step = 0, present = 0,
                 worstLate = 0, worstGap = 0;
    double worstError = 0;
  };
  std::int64_t from = 0;
  Second s;

  LoopStats() = default;
  LoopStats(const LoopStats&) = delete;
  LoopStats& operator=(const LoopStats&) = delete;
  ~LoopStats();

  // The thread whose own CPU share is reported apart (the logic thread).
  void watch(int tid) { watched_ = tid; }

  // One logic frame: its measured length, how late it began against its due time, and what
  // its step and its whole work took.
  void frame(const FrontEndParts& parts, std::int64_t measured, std::int64_t late,
             std::int64_t stepTook, std::int64_t workTook);
  bool due(std::int64_t now) const { return now - from >= 1000000; }
  // Hands the second over to the printer and starts the next.
  void print(const Game& game, const FrontEndParts& parts, std::int64_t now);

 private:
  struct Report {
    std::string scene;
    int fps = 0;
    double secs = 1;
    Second s;
    double callbackWorst = 0;
    std::int64_t audioGaps = 0;  // since the start
    int audioBlock = 0;
    int audioSlice = -1;       // the audio thread's short slice: 1 granted, 0 not, -1 not known
    int audioLatencyMs = -1;   // as the sound server reports it; -1 where none does
    double streamsLateMs = 0;  // silence heard where a streamed track was not read in time
  };

  void run();

  int watched_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  Report pending_;
  bool fresh_ = false, stop_ = false;
  std::thread printer_;  // last: started once the rest is there, joined first
};

// The first presented frame, on stderr with the wall clock, so that a script can set it
// against the moment it started the program.
void noteFirstPresent(bool stats, bool& done);

}  // namespace kes
