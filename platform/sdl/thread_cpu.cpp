/*
 * Names and lowers the calling thread, and measures processor use as a share of one core. sample()
 * sums processor time, per thread from /proc on Linux and for the whole process on Windows, then
 * divides the growth since the previous call by the wall time between them, so the first call only
 * sets a baseline. On Linux, parseTaskStat() reads each thread's line and isGameThread() decides
 * whether it counts, partly by the "kes-" prefix that threads get through nameThisThread().
 */
#include "platform/sdl/thread_cpu.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#endif
#if defined(__linux__)
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kes {

// Given "42 (a) b) S ...", the name is "a) b". ticks is written only on success, but name may
// already have changed when this returns false.
bool parseTaskStat(const std::string& line, std::string& name, std::int64_t& ticks) {
  const auto open = line.find('(');
  const auto close = line.rfind(')');  // the last one: the name may hold ')'
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  name = line.substr(open + 1, close - open - 1);
  // After the name: state (field 3) ... utime (14) stime (15).
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  std::int64_t utime = 0, stime = 0;
  // Fields are read as text because the state is a letter; only 14 and 15 must be whole
  // non-negative numbers.
  for (int f = 3; f <= 15; ++f) {
    if (!(rest >> field)) return false;
    if (f == 14 || f == 15) {
      char* end = nullptr;
      const long long v = std::strtoll(field.c_str(), &end, 10);
      if (end == field.c_str() || *end != '\0' || v < 0) return false;
      (f == 14 ? utime : stime) = v;
    }
  }
  ticks = utime + stime;
  return true;
}

bool isGameThread(const std::string& name, int tid, int pid) {
  // On Linux the main thread's id equals the process id, so it counts under whatever name it has.
  if (tid == pid) return true;
  // rfind(prefix, 0) can match only at position 0, which makes it a starts-with test.
  return name.rfind("kes-", 0) == 0 || name.rfind("SDLAudio", 0) == 0 || name == "SDLTimer";
}

void nameThisThread(const char* name) {
#if defined(__linux__)
  // Linux takes at most 15 characters and a terminator and refuses longer names, so a long one is
  // cut here.
  char shortName[16];
  std::snprintf(shortName, sizeof shortName, "%s", name);
  pthread_setname_np(pthread_self(), shortName);
#else
  (void)name;
#endif
}

void lowerThisThread() {
#if defined(__linux__)
  // Given a thread id, Linux changes the nice value of that thread alone; the process id would hit
  // the main thread instead.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#elif defined(_WIN32)
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#endif
}

int thisThreadId() {
#if defined(__linux__)
  return static_cast<int>(syscall(SYS_gettid));
#elif defined(_WIN32)
  return static_cast<int>(GetCurrentThreadId());
#else
  return 0;
#endif
}

// Returns true only when stderr now writes to the file.
bool statsToFileWithoutConsole(const std::filesystem::path& file) {
#if defined(_WIN32)
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err != nullptr && err != INVALID_HANDLE_VALUE && GetFileType(err) != FILE_TYPE_UNKNOWN)
    return false;  // a console or a redirection: the figures go there
  std::error_code ec;
  // An error here is ignored: if the folder is missing, the reopen below fails and reports it.
  std::filesystem::create_directories(file.parent_path(), ec);
  if (!_wfreopen(file.c_str(), L"w", stderr)) return false;
  setvbuf(stderr, nullptr, _IOLBF, 1024);  // a line at a time, so a killed game keeps its figures
  return true;
#else
  (void)file;
  return false;
#endif
}

void ThreadCpu::sample(std::int64_t nowMicros) {
#if defined(__linux__)
  namespace fs = std::filesystem;
  const int pid = static_cast<int>(getpid());
  std::int64_t game = 0, watched = 0;
  std::error_code ec;
  bool read = false;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(task.path() / "stat");
    std::string line, name;
    std::int64_t ticks = 0;
    // A thread may end between the listing and the read; it is then skipped.
    if (!std::getline(in, line) || !parseTaskStat(line, name, ticks)) continue;
    const int tid = std::atoi(task.path().filename().c_str());
    read = true;
    if (isGameThread(name, tid, pid)) game += ticks;
    if (tid == watched_) watched += ticks;
  }
  // With nothing read, the earlier figures and baseline stand.
  if (!read) return;
  available_ = true;
  static const double tickSeconds = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  // Needs an earlier sample and a clock that has moved on, or the division would be by zero. At
  // 100 ticks a second, 50 ticks over one second give 0.5; several busy threads together can pass
  // 1.
  if (any_ && nowMicros > lastAt_) {
    const double wall = static_cast<double>(nowMicros - lastAt_) / 1e6;
    // A thread that ended since the last sample takes its time with it: never below 0.
    game_ = static_cast<double>(std::max<std::int64_t>(0, game - lastGame_)) * tickSeconds / wall;
    watched_share_ =
        static_cast<double>(std::max<std::int64_t>(0, watched - lastWatched_)) * tickSeconds / wall;
  }
  any_ = true;
  lastAt_ = nowMicros;
  lastGame_ = game;
  lastWatched_ = watched;
#elif defined(_WIN32)
  // The whole process (the driver's threads too: Windows keeps no names to tell them apart)
  // and the watched thread, in 100 ns units.
  auto units = [](const FILETIME& f) {
    // Widened to 64 bits before the shift, since shifting a 32-bit value by 32 is undefined.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) |
                                     f.dwLowDateTime);
  };
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return;
  const std::int64_t game = units(kernel) + units(user);
  // Starts from the last value, so a thread that cannot be opened shows a share of 0 instead of a
  // jump later.
  std::int64_t watched = lastWatched_;
  if (watched_ != 0) {
    if (HANDLE t =
            OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(watched_))) {
      if (GetThreadTimes(t, &created, &exited, &kernel, &user))
        watched = units(kernel) + units(user);
      CloseHandle(t);
    }
  }
  available_ = true;
  if (any_ && nowMicros > lastAt_) {
    // One second is 10,000,000 units, so 5,000,000 units of processor time give 0.5.
    const double wall = static_cast<double>(nowMicros - lastAt_) * 10;  // in 100 ns
    game_ = static_cast<double>(std::max<std::int64_t>(0, game - lastGame_)) / wall;
    watched_share_ = static_cast<double>(std::max<std::int64_t>(0, watched - lastWatched_)) / wall;
  }
  any_ = true;
  lastAt_ = nowMicros;
  lastGame_ = game;
  lastWatched_ = watched;
#else
  (void)nowMicros;
#endif
}

}  // namespace kes
