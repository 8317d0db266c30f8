#include "platform/sdl/loop.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/sdl/dialog.hpp"
#include "platform/sdl/input_sdl.hpp"
#include "platform/sdl/mixer.hpp"
#include "platform/sdl/mixer_device.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/services_sdl.hpp"
#include "platform/sdl/window.hpp"

namespace kes {

void PresentGate::setRefresh(int hz) { interval_ = 1000000 / std::clamp(hz, 1, 1000); }

bool PresentGate::due(std::int64_t now) {
  // Frames arrive in steps of the frame period, so a present may come a little early; the
  // schedule keeps the average at the display's rate.
  const std::int64_t early = std::min<std::int64_t>(500, interval_ / 8);
  if (any_ && now < next_ - early) return false;
  next_ = any_ ? next_ + interval_ : now + interval_;
  if (next_ < now) next_ = now + interval_;  // after a stall: start again from now
  any_ = true;
  return true;
}

std::int64_t frameWaitMicros(std::int64_t frameStart, std::int64_t now, int fps) {
  std::int64_t period = 1000000 / std::clamp(fps, 1, 100000);
  return std::max<std::int64_t>(0, frameStart + period - now);
}

namespace {

// Waits until `until`: sleeps most of the way, spins the last millisecond.
void waitUntil(std::int64_t until) {
  std::int64_t left = until - monotonicMicros();
  if (left > 1500) std::this_thread::sleep_for(std::chrono::microseconds(left - 1000));
  while (monotonicMicros() < until) {
  }
}

// What the game has been told is held, so that it can be let go when the dialog opens.
struct Held {
  std::array<bool, key::kCount> keys{};
  std::array<bool, InputState::kPointers> pointers{};
  std::array<Point, InputState::kPointers> at{};
  bool right = false;

  void note(const InputEvent& e) {
    using T = InputEvent::Type;
    int p = std::clamp(e.pointer, 0, InputState::kPointers - 1);
    switch (e.type) {
      case T::KeyDown: if (e.code >= 0 && e.code < key::kCount) keys[e.code] = true; break;
      case T::KeyUp: if (e.code >= 0 && e.code < key::kCount) keys[e.code] = false; break;
      case T::PointerDown: pointers[p] = true; at[p] = {e.x, e.y}; break;
      case T::PointerMove: at[p] = {e.x, e.y}; break;
      case T::PointerUp: pointers[p] = false; break;
      case T::RightDown: right = true; break;
      case T::RightUp: right = false; break;
      default: break;
    }
  }
  void releaseAll(std::vector<InputEvent>& out) {
    for (int k = 0; k < key::kCount; ++k)
      if (keys[k]) {
        InputEvent e;
        e.type = InputEvent::Type::KeyUp;
        e.code = k;
        out.push_back(e);
      }
    for (int p = 0; p < InputState::kPointers; ++p)
      if (pointers[p]) {
        InputEvent e;
        e.type = InputEvent::Type::PointerUp;
        e.pointer = p;
        e.x = at[p].x;
        e.y = at[p].y;
        out.push_back(e);
      }
    if (right) {
      InputEvent e;
      e.type = InputEvent::Type::RightUp;
      e.x = at[0].x;
      e.y = at[0].y;
      out.push_back(e);
    }
    *this = Held{};
  }
};

}  // namespace

void runLoop(Game& game, FrontEndParts parts, const LoopOptions& options) {
  PresentGate gate(parts.window ? parts.window->refreshRate() : 60);
  SdlInput input;
  Held held;
  std::vector<InputEvent> events, pending;
  DrawList overlay;
  std::vector<float> silent;  // the mixer's output when there is no sound card
  bool dialogWasOpen = false;

  std::int64_t lastStart = monotonicMicros() - 1000000 / std::max(1, game.targetFps());
  const std::int64_t silentFrom = lastStart;
  std::int64_t silentMixed = 0;  // frames the silent mixer has run since silentFrom
  // Per-second figures.
  std::int64_t statsFrom = lastStart, statsFrames = 0, statsPresents = 0, statsWork = 0,
               statsWorstFrame = 0, statsStep = 0, statsPresent = 0;
  double statsWorstError = 0;

  const auto maxFrames = static_cast<std::uint64_t>(std::max<std::int64_t>(0, options.maxFrames));
  for (std::uint64_t n = 0; maxFrames == 0 || n < maxFrames; ++n) {
    const std::int64_t start = monotonicMicros();
    // A stall (a dragged window, a debugger) counts as at most a second.
    const std::int64_t measured = std::clamp<std::int64_t>(start - lastStart, 0, 1000000);
    lastStart = start;

    events.clear();
    events.swap(pending);
    bool quit = false;
    Letterbox box = parts.window ? parts.window->letterbox() : Letterbox{};
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) quit = true;
      if (parts.dialog && parts.dialog->handle(e, box)) continue;
      input.translate(e, box, events);
    }
    if (quit) break;
    if (parts.dialog) {
      parts.dialog->takeResults(events);
      dialogWasOpen = parts.dialog->active();
    }
    for (const InputEvent& ev : events) held.note(ev);

    std::int64_t micros = measured;
    if (parts.sync && parts.tracked) micros = parts.sync->frame(measured, parts.tracked->trackedHeard());
    const std::int64_t stepFrom = monotonicMicros();
    game.step(micros, events);
    const std::int64_t stepTook = monotonicMicros() - stepFrom;

    // The dialog may have opened during this step: the game lets go of what it holds in the
    // next frame, and gets nothing more until the dialog closes.
    if (parts.dialog && parts.dialog->active() && !dialogWasOpen) {
      held.releaseAll(pending);
      std::vector<InputEvent> fingers;  // already among the releases above
      input.releaseFingers(fingers);
      dialogWasOpen = true;
    }

    if (parts.mixer) {
      parts.mixer->collect();
      if (!parts.device || !parts.device->open()) {
        // No sound card: run the mixer anyway so sounds still end on time.
        const std::int64_t due = (start - silentFrom) * parts.mixer->rate / 1000000;
        const std::int64_t frames = std::min<std::int64_t>(due - silentMixed, parts.mixer->rate);
        if (frames > 0) {
          silent.resize(static_cast<std::size_t>(frames) * 2);
          parts.mixer->core().mix(silent.data(), static_cast<int>(frames), 2, start);
        }
        silentMixed = due;  // a stall longer than a second is not made up
      }
    }

    bool presented = false;
    const std::int64_t presentFrom = monotonicMicros();
    if (parts.renderer && gate.due(presentFrom)) {
      parts.renderer->draw(game.draw());
      if (parts.dialog && parts.dialog->active()) {
        overlay.clear();
        parts.dialog->draw(overlay);
        parts.renderer->drawOverlay(overlay);
      }
      SDL_RenderPresent(parts.renderer->sdl());
      presented = true;
    }
    const std::int64_t presentTook = presented ? monotonicMicros() - presentFrom : 0;

    const std::int64_t end = monotonicMicros();
    const std::int64_t work = end - start;
    if (parts.clock) parts.clock->frameDone(end, work, presented);

    if (options.stats) {
      ++statsFrames;
      statsPresents += presented;
      statsWork += work;
      statsStep += stepTook;
      statsPresent += presentTook;
      statsWorstFrame = std::max(statsWorstFrame, measured);
      if (parts.sync && parts.sync->locked())
        statsWorstError = std::max(statsWorstError, std::fabs(parts.sync->lastError()));
      if (end - statsFrom >= 1000000) {
        double secs = static_cast<double>(end - statsFrom) / 1e6;
        std::fprintf(stderr,
                     "stats: %s at %d fps: %.0f frames/s, %.0f presents/s; step %.0f us, "
                     "present %.0f us, frame work %.0f us (averages); worst frame %lld us; "
                     "audio callback worst %.0f us; sync error worst %.1f ms\n",
                     game.scene().name().c_str(), game.targetFps(),
                     static_cast<double>(statsFrames) / secs,
                     static_cast<double>(statsPresents) / secs,
                     static_cast<double>(statsStep) / std::max<std::int64_t>(1, statsFrames),
                     static_cast<double>(statsPresent) / std::max<std::int64_t>(1, statsPresents),
                     static_cast<double>(statsWork) / std::max<std::int64_t>(1, statsFrames),
                     static_cast<long long>(statsWorstFrame),
                     parts.device ? parts.device->takeWorstCallbackMicros() : 0.0,
                     statsWorstError * 1000);
        statsFrom = end;
        statsFrames = statsPresents = statsWork = statsWorstFrame = statsStep = statsPresent = 0;
        statsWorstError = 0;
      }
    }

    waitUntil(monotonicMicros() + frameWaitMicros(start, monotonicMicros(), game.targetFps()));
  }
  if (options.onQuit) options.onQuit();
}

}  // namespace kes
