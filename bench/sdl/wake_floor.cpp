// The floor of a logic frame's lateness: a thread that does nothing but wait for 900 frames a
// second, set up as the game's logic thread is (the same waiter, priority and schedule). Run
// beside the game, it shows how late this machine wakes any such thread; bench/perf.sh sets the
// game's figures against it. Prints one line a second in the game's form, for `seconds`.
//   wake_floor [seconds]
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/sdl/frame_wait.hpp"
#include "platform/sdl/loop.hpp"
#include "platform/sdl/mixer_device.hpp"

int main(int argc, char** argv) {
  using namespace kes;
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const bool raised = SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH) == 0;
  FrameWaiter waiter(monotonicMicros);
  std::fprintf(stderr, "floor: %s, short slice %s, priority %s\n", waiter.kind(),
               waiter.shortSlice() ? "granted" : "not granted", raised ? "raised" : "as it was");
  std::int64_t due = monotonicMicros();
  for (int s = 0; s < seconds; ++s) {
    std::int64_t worst = 0;
    for (int f = 0; f < 900; ++f) {
      worst = std::max<std::int64_t>(worst, monotonicMicros() - due);
      due = nextFrameDue(due, monotonicMicros(), 900);
      waiter.waitUntil(due);
    }
    std::fprintf(stderr, "stats: floor at 900 fps: worst lateness %lld us\n",
                 static_cast<long long>(worst));
  }
  return 0;
}
