#pragma once
// CPU time of the game's own threads, read from /proc on Linux: the share of one core that the
// window, logic, audio and track threads used since the last sample. The GL driver's worker
// threads are left out: they are the driver's cost, not ours. On Windows the whole process's
// time (GetProcessTimes) and the watched thread's (GetThreadTimes); elsewhere no figures.
#include <cstdint>
#include <filesystem>
#include <string>

namespace kes {

// One line of /proc/<pid>/task/<tid>/stat: the thread's name and its user plus system time
// in clock ticks. The name sits in parentheses and may itself hold spaces and ')'.
bool parseTaskStat(const std::string& line, std::string& name, std::int64_t& ticks);

// Whether a thread of that name (with that id, in a process of that id) is one of the
// game's: the main thread, threads we name "kes-...", SDL's audio and timer threads.
bool isGameThread(const std::string& name, int tid, int pid);

// Names the calling thread (at most 15 characters show) so that the figures can find it.
void nameThisThread(const char* name);
// Puts the calling thread behind the game's others: a worker making things ahead must not
// take the core the logic thread wakes up on.
void lowerThisThread();
// The calling thread's id (0 where there is none to read).
int thisThreadId();

// A window program on Windows has no console: its figures (KES_STATS) go to `file` instead,
// named on the console it does not have only if there is one after all. True when standard
// error was sent there. Elsewhere, and with a console, nothing changes.
bool statsToFileWithoutConsole(const std::filesystem::path& file);

class ThreadCpu {
 public:
  // The thread whose own share is reported apart (the logic thread).
  void watch(int tid) { watched_ = tid; }
  // Reads every thread's time; the shares cover the time since the previous sample.
  void sample(std::int64_t nowMicros);
  double gameShare() const { return game_; }  // of one core, 1 = a whole core
  double watchedShare() const { return watched_share_; }
  bool available() const { return available_; }

 private:
  int watched_ = 0;
  std::int64_t lastAt_ = 0, lastGame_ = 0, lastWatched_ = 0;
  bool any_ = false, available_ = false;
  double game_ = 0, watched_share_ = 0;
};

}  // namespace kes
