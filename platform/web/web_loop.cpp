/*
 * Runs one display frame: the clock is caught up, each logic frame due steps the game, then the
 * sound is topped up, the picture drawn once and spare work done. With a sync and tracked music,
 * the sync sets the step's length, so play follows what is heard. The stages are timed into
 * figures_.
 */
#include "platform/web/web_loop.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/mixer.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/services_sdl.hpp"
#include "platform/web/page.hpp"

namespace kes::web {

namespace {
// Microseconds a step may exceed its frame by before it counts as a leap: 15,000 for a frame of
// 4,000 is 11,000 over, so it counts.
constexpr std::int64_t kLeapMicros = 10'000;
}  // namespace

void WebLoop::tick(double nowMs) {
  const double from = pageNowMs();
  // SDL's own events (window size): the game's input comes from the page, stamped.
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  figures_.droppedMs += clock_.catchUp(nowMs);
  int n = 0;
  std::int64_t micros = 0;
  // The cap is tested before next(), so no frame is taken off the clock and then left unrun.
  while (n < kMaxFramesPerCall && clock_.next(nowMs, game_.targetFps(), events_, micros)) {
    frameMicros_ = static_cast<std::int64_t>(std::llround(clock_.nowMs() * 1000.0));
    std::int64_t step = micros;
    if (parts_.sync && parts_.tracked) {
      step = parts_.sync->frame(micros, parts_.tracked->trackedHeard());
      // A bend keeps a frame within twice its length; more is a leap after the music.
      if (step - micros > kLeapMicros) {
        ++figures_.clockLeaps;
        figures_.longestLeapMs =
            std::max(figures_.longestLeapMs, static_cast<double>(step - micros) / 1000);
      }
      if (parts_.sync->stalled()) figures_.stalledMs += static_cast<double>(step) / 1000;
      if (parts_.sync->locked()) {
        const double err = std::fabs(parts_.sync->lastError()) * 1000;
        figures_.worstSyncErrorMs = std::max(figures_.worstSyncErrorMs, err);
        // Kept with its sign, while the sum and the worst use the size, so early and late errors
        // do not cancel out.
        figures_.lastSyncErrorMs = parts_.sync->lastError() * 1000;
        figures_.syncErrorSumMs += err;
        ++figures_.syncFrames;
      }
    }
    for (const InputEvent& e : events_)
      if (e.ageMicros > 0) {
        ++figures_.lateEvents;
        figures_.worstEventAgeMs =
            std::max(figures_.worstEventAgeMs, static_cast<double>(e.ageMicros) / 1000);
      }
    game_.step(step, events_);
    if (afterFrame) afterFrame();
    ++n;
  }
  // The clock's count is a running total, so only its growth since the last tick is added.
  figures_.lateEventsClamped += clock_.lateClamped() - clampedSeen_;
  clampedSeen_ = clock_.lateClamped();
  if (parts_.sync) {
    figures_.soundStalls += parts_.sync->stalls() - stallsSeen_;
    stallsSeen_ = parts_.sync->stalls();
  }
  const double logicEnd = pageNowMs();
  // Comes after the logic, so sounds these frames started can be in the blocks mixed now.
  if (fillSound) fillSound(logicEnd);
  if (parts_.mixer) parts_.mixer->collect();
  const double soundEnd = pageNowMs();
  if (n > 0 && parts_.renderer) {
    parts_.renderer->draw(game_.draw());
    SDL_RenderPresent(parts_.renderer->sdl());
  }
  const double drawEnd = pageNowMs();
  if (spareWork) spareWork(from);
  const double end = pageNowMs();
  if (parts_.clock) {
    parts_.clock->workDone(static_cast<std::int64_t>(end * 1000),
                           static_cast<std::int64_t>((end - from) * 1000));
    parts_.clock->presentTick(static_cast<std::int64_t>(end * 1000), n > 0);
  }
  if (figures_.animationFrames == 0) figures_.firstMs = nowMs;
  figures_.lastMs = nowMs;
  ++figures_.animationFrames;
  figures_.logicFrames += n;
  figures_.workMs += end - from;
  // The parts are taken from the one slowest frame, so they add up to its total: 4 + 2 + 5 + 1 =
  // 12 ms.
  if (end - from > figures_.worstWorkMs) {
    figures_.worstWorkMs = end - from;
    figures_.worstLogicMs = logicEnd - from;
    figures_.worstSoundMs = soundEnd - logicEnd;
    figures_.worstDrawMs = drawEnd - soundEnd;
    figures_.worstSpareMs = end - drawEnd;
  }
}

}  // namespace kes::web
