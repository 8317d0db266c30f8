#include "platform/sdl/loop.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sdl/dialog.hpp"
#include "platform/sdl/dialog_handoff.hpp"
#include "platform/sdl/frame_wait.hpp"
#include "platform/sdl/input_sdl.hpp"
#include "platform/sdl/loop_stats.hpp"
#include "platform/sdl/mixer.hpp"
#include "platform/sdl/mixer_device.hpp"
#include "platform/sdl/option_keys.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/services_sdl.hpp"
#include "platform/sdl/thread_cpu.hpp"
#include "platform/sdl/window.hpp"

namespace kes {

void PresentGate::setRefresh(int hz) { interval_ = 1000000 / std::clamp(hz, 1, 1000); }

// Frames arrive in steps of the frame period, so a present may come a little early; the
// schedule keeps the average at the display's rate.
std::int64_t PresentGate::early() const { return std::min<std::int64_t>(500, interval_ / 8); }

bool PresentGate::due(std::int64_t now) {
  if (any_ && now < next_ - early()) return false;
  next_ = any_ ? next_ + interval_ : now + interval_;
  if (next_ < now) next_ = now + interval_;  // after a stall: start again from now
  any_ = true;
  return true;
}

std::int64_t frameWaitMicros(std::int64_t frameStart, std::int64_t now, int fps) {
  std::int64_t period = 1000000 / std::clamp(fps, 1, 100000);
  return std::max<std::int64_t>(0, frameStart + period - now);
}

void EventQueue::push(const std::vector<InputEvent>& events) {
  if (events.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  queued_.insert(queued_.end(), events.begin(), events.end());
}

void EventQueue::takeAll(std::vector<InputEvent>& out) {
  out.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  out.swap(queued_);
}

void FrameSlot::publish(const DrawList& frame) {
  staging_ = frame;  // reuses the storage of an older frame
  std::lock_guard<std::mutex> lock(mutex_);
  std::swap(staging_, latest_);
  fresh_ = true;
}

bool FrameSlot::take(DrawList& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!fresh_) return false;
  std::swap(out, latest_);
  fresh_ = false;
  return true;
}

std::int64_t nextFrameDue(std::int64_t lastDue, std::int64_t now, int fps) {
  std::int64_t period = 1000000 / std::clamp(fps, 1, 100000);
  return std::max(lastDue + period, now - 2 * period);
}

namespace {

// Without a sound card the mixer still runs, on the game's clock, so sounds end on time.
struct SilentMixer {
  std::int64_t from = 0;
  std::int64_t mixed = 0;  // frames run since `from`
  std::vector<float> out;

  void frame(const FrontEndParts& parts, std::int64_t start) {
    if (!parts.mixer) return;
    parts.mixer->collect();
    if (parts.device && parts.device->open()) return;
    const std::int64_t due = (start - from) * parts.mixer->rate / 1000000;
    const std::int64_t frames = std::min<std::int64_t>(due - mixed, parts.mixer->rate);
    if (frames > 0) {
      out.resize(static_cast<std::size_t>(frames) * 2);
      parts.mixer->core().mix(out.data(), static_cast<int>(frames), 2, start);
    }
    mixed = due;  // a stall longer than a second is not made up
  }
};

// Draws a frame and the dialog over it, and presents.
void present(const FrontEndParts& parts, const DrawList& frame, DrawList& overlay) {
  parts.renderer->draw(frame);
  if (parts.dialog && parts.dialog->active()) {
    overlay.clear();
    parts.dialog->draw(overlay);
    parts.renderer->drawOverlay(overlay);
  }
  if (parts.optionKeys && parts.optionKeys->showing(monotonicMicros())) {
    overlay.clear();
    parts.optionKeys->draw(overlay, monotonicMicros());
    parts.renderer->drawOverlay(overlay);
  }
  SDL_RenderPresent(parts.renderer->sdl());
}

// Takes the window's events: the dialog's while it is open, the game's into `out`; true when
// the window was closed.
bool pollEvents(const FrontEndParts& parts, SdlInput& input, std::vector<InputEvent>& out) {
  bool quit = false;
  Letterbox box = parts.window ? parts.window->letterbox() : Letterbox{};
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) quit = true;
    if (parts.dialog && parts.dialog->handle(e, box)) continue;
    if (parts.optionKeys && parts.optionKeys->handle(e, monotonicMicros())) continue;
    input.translate(e, box, out);
  }
  if (parts.dialog) parts.dialog->takeResults(out);
  return quit;
}

// What a driver adds to the logic frame: where its input comes from, where its drawing goes,
// and when the next frame is due.
class FrameDriver {
 public:
  virtual ~FrameDriver() = default;
  // On the running thread, before the first frame.
  virtual void started(const FrameWaiter& /*waiter*/) {}
  virtual bool stopped() const { return false; }
  // This frame's input into events (replaced); false when the window was closed.
  virtual bool input(std::vector<InputEvent>& events) = 0;
  // Right after the game's step.
  virtual void stepped() {}
  // The frame's drawing, once the mixer has run.
  virtual void output(Game& game, LoopStats& stats) = 0;
  // The frame's work, from start to end, is done.
  virtual void done(std::int64_t start, std::int64_t end) = 0;
  // Counts what the driver measured into the second's figures, before they may be printed.
  virtual void count(LoopStats& /*stats*/, bool /*printing*/) {}
  virtual std::int64_t nextDue(std::int64_t lastDue, std::int64_t start, int fps) = 0;
};

// The logic frames, the same for both drivers: measures each frame, ages its input, steps the
// game on the sound card's clock, mixes without a card, counts, and waits for the next.
void runFrames(Game& game, const FrontEndParts& parts, const LoopOptions& options,
               FrameDriver& driver) {
  std::vector<InputEvent> events;
  std::int64_t lastStart = monotonicMicros() - 1000000 / std::max(1, game.targetFps());
  SilentMixer silent;
  silent.from = lastStart;
  LoopStats stats;
  stats.from = lastStart;
  stats.watch(thisThreadId());
  FrameWaiter waiter(monotonicMicros);  // made on this thread: its timer settings are this thread's
  driver.started(waiter);
  std::int64_t due = monotonicMicros();

  const auto maxFrames = static_cast<std::uint64_t>(std::max<std::int64_t>(0, options.maxFrames));
  for (std::uint64_t n = 0;
       (maxFrames == 0 || n < maxFrames) && !driver.stopped() && !game.quitRequested(); ++n) {
    const std::int64_t start = monotonicMicros();
    const std::int64_t late = std::max<std::int64_t>(0, start - due);
    // A stall (a dragged window, a debugger) counts as at most a second.
    const std::int64_t measured = std::clamp<std::int64_t>(start - lastStart, 0, 1000000);
    const std::int64_t begins = lastStart;  // the moment this frame's begin update stands for
    lastStart = start;

    if (!driver.input(events)) break;
    ageEvents(events, begins);  // a late event is judged as of its own moment
    std::int64_t micros = measured;
    if (parts.sync && parts.tracked)
      micros = parts.sync->frame(measured, parts.tracked->trackedHeard());
    const std::int64_t stepFrom = monotonicMicros();
    game.step(micros, events);
    const std::int64_t stepTook = monotonicMicros() - stepFrom;
    driver.stepped();
    silent.frame(parts, start);
    driver.output(game, stats);

    const std::int64_t end = monotonicMicros();
    driver.done(start, end);
    if (options.stats) {
      stats.frame(parts, measured, late, stepTook, end - start);
      const bool printing = stats.due(end);
      driver.count(stats, printing);
      if (printing) stats.print(game, parts, end);
    }
    due = driver.nextDue(due, start, game.targetFps());
    waiter.waitUntil(due);
  }
}

// Game and window on one thread: each frame polls the window, steps and presents when due.
class SingleThreadDriver : public FrameDriver {
 public:
  SingleThreadDriver(const FrontEndParts& parts, const LoopOptions& options)
      : parts_(parts), options_(options), gate_(parts.window ? parts.window->refreshRate() : 60) {}

  bool input(std::vector<InputEvent>& events) override {
    events.clear();
    events.swap(pending_);
    if (pollEvents(parts_, input_, events)) return false;
    handOff_.before();
    handOff_.note(events);
    return true;
  }
  // The dialog may have opened during this step: the game lets go of what it holds in the
  // next frame, and gets nothing more until the dialog closes.
  void stepped() override { handOff_.after(pending_); }
  void output(Game& game, LoopStats& stats) override {
    presented_ = false;
    const std::int64_t from = monotonicMicros();
    if (parts_.renderer && gate_.due(from)) {
      present(parts_, game.draw(), overlay_);
      presented_ = true;
      noteFirstPresent(options_.stats, firstShown_);
      if (lastPresent_ > 0) stats.s.worstGap = std::max(stats.s.worstGap, from - lastPresent_);
      lastPresent_ = from;
    }
    presentTook_ = presented_ ? monotonicMicros() - from : 0;
  }
  void done(std::int64_t start, std::int64_t end) override {
    if (parts_.clock) parts_.clock->frameDone(end, end - start, presented_);
  }
  void count(LoopStats& stats, bool /*printing*/) override {
    stats.s.presents += presented_;
    stats.s.present += presentTook_;
  }
  std::int64_t nextDue(std::int64_t /*lastDue*/, std::int64_t start, int fps) override {
    return monotonicMicros() + frameWaitMicros(start, monotonicMicros(), fps);
  }

 private:
  const FrontEndParts& parts_;
  const LoopOptions& options_;
  PresentGate gate_;
  SdlInput input_;
  DialogHandOff handOff_{parts_.dialog, input_};
  std::vector<InputEvent> pending_;
  DrawList overlay_;
  bool presented_ = false, firstShown_ = false;
  std::int64_t presentTook_ = 0, lastPresent_ = 0;
};

// What the two threads share besides the queue's and the slot's own locks.
struct HandOff {
  EventQueue events;
  FrameSlot frame;
  std::atomic<bool> stop{false}, finished{false};
  std::atomic<std::int64_t> presents{0}, presentMicros{0};  // totals since the start
  // Longest wait between two presents of fresh frames since the game's thread last looked.
  std::atomic<std::int64_t> worstGap{0};
};

// The game's thread: steps the game at its own rate and publishes each frame's drawing for
// the window's thread.
class GameThreadDriver : public FrameDriver {
 public:
  GameThreadDriver(const FrontEndParts& parts, const LoopOptions& options, HandOff& hand,
                   bool raised)
      : parts_(parts), options_(options), hand_(hand), raised_(raised) {}

  void started(const FrameWaiter& waiter) override {
    if (options_.stats)
      std::fprintf(stderr, "stats: logic thread: %s, short slice %s, priority %s\n", waiter.kind(),
                   waiter.shortSlice() ? "granted" : "not granted",
                   raised_ ? "raised" : "as it was (not granted)");
  }
  bool stopped() const override { return hand_.stop.load(); }
  bool input(std::vector<InputEvent>& events) override {
    hand_.events.takeAll(events);
    return true;
  }
  void output(Game& game, LoopStats& /*stats*/) override { hand_.frame.publish(game.draw()); }
  void done(std::int64_t start, std::int64_t end) override {
    if (parts_.clock) parts_.clock->workDone(end, end - start);
  }
  // The window's thread presents: its totals since the last second are this second's.
  void count(LoopStats& stats, bool printing) override {
    if (!printing) return;
    const std::int64_t p = hand_.presents.load(), pm = hand_.presentMicros.load();
    stats.s.presents = p - presentsSeen_;
    stats.s.present = pm - presentMicrosSeen_;
    stats.s.worstGap = hand_.worstGap.exchange(0);
    presentsSeen_ = p;
    presentMicrosSeen_ = pm;
  }
  std::int64_t nextDue(std::int64_t lastDue, std::int64_t /*start*/, int fps) override {
    return nextFrameDue(lastDue, monotonicMicros(), fps);
  }

 private:
  const FrontEndParts& parts_;
  const LoopOptions& options_;
  HandOff& hand_;
  bool raised_;
  std::int64_t presentsSeen_ = 0, presentMicrosSeen_ = 0;
};

void runGameThread(Game& game, const FrontEndParts& parts, const LoopOptions& options,
                   HandOff& hand) {
  nameThisThread("kes-logic");
  // A thread that wakes every 1.1 ms for microseconds of work should not wait behind the
  // renderer's helpers for a core: higher priority where the system grants it.
  const bool raised = SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH) == 0;
  GameThreadDriver driver(parts, options, hand, raised);
  runFrames(game, parts, options, driver);
  hand.finished.store(true);
}

void runSingleThread(Game& game, const FrontEndParts& parts, const LoopOptions& options) {
  SingleThreadDriver driver(parts, options);
  runFrames(game, parts, options, driver);
}

// The window's thread: takes the events, hands them over, and presents the newest frame.
void runThreaded(Game& game, const FrontEndParts& parts, const LoopOptions& options) {
  PresentGate gate(parts.window ? parts.window->refreshRate() : 60);
  SdlInput input;
  DialogHandOff handOff(parts.dialog, input);
  std::vector<InputEvent> events;
  DrawList shown, overlay;
  bool haveFrame = false, fresh = false, firstShown = false;
  std::int64_t lastFresh = 0;
  HandOff hand;

  // The window's thread sleeps a millisecond at a time between presents; woken late, a
  // picture would stand still longer than its frame.
  wakePromptly();
  // From here on the game asks for links and the dialog from its own thread.
  if (parts.dialog) parts.dialog->setQueued(true);
  if (parts.browser) parts.browser->setQueued(true);
  std::thread gameThread(runGameThread, std::ref(game), std::cref(parts), std::cref(options),
                         std::ref(hand));

  while (!hand.finished.load()) {
    events.clear();
    if (pollEvents(parts, input, events)) break;
    handOff.note(events);
    if (parts.dialog) {
      handOff.before();
      parts.dialog->openQueued();
      handOff.after(events);
    }
    hand.events.push(events);
    if (parts.browser) parts.browser->openQueued();

    if (hand.frame.take(shown)) haveFrame = fresh = true;
    const std::int64_t now = monotonicMicros();
    bool presented = false;
    if (parts.renderer && haveFrame && gate.due(now)) {
      present(parts, shown, overlay);
      presented = true;
      noteFirstPresent(options.stats, firstShown);
      // The picture stands still from one fresh frame to the next, however often the same
      // frame is presented again in between.
      if (fresh) {
        if (lastFresh > 0) {
          const std::int64_t gap = now - lastFresh;
          std::int64_t seen = hand.worstGap.load();
          while (gap > seen && !hand.worstGap.compare_exchange_weak(seen, gap)) {
          }
        }
        lastFresh = now;
        fresh = false;
      }
      hand.presentMicros.fetch_add(monotonicMicros() - now);
      hand.presents.fetch_add(1);
    }
    if (parts.clock) parts.clock->presentTick(monotonicMicros(), presented);
    // Input is looked at every millisecond or so; the next present is not missed.
    std::int64_t until = monotonicMicros() + 1000;
    if (haveFrame) until = std::min(until, gate.nextDue());
    const std::int64_t left = until - monotonicMicros();
    if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(left));
  }
  hand.stop.store(true);
  gameThread.join();
  if (parts.dialog) parts.dialog->setQueued(false);
  if (parts.browser) parts.browser->setQueued(false);
}

}  // namespace

void runLoop(Game& game, const FrontEndParts& parts, const LoopOptions& options) {
  if (options.singleThread)
    runSingleThread(game, parts, options);
  else
    runThreaded(game, parts, options);
  if (options.onQuit) options.onQuit();
}

}  // namespace kes
