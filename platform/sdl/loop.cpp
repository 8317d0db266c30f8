#include "platform/sdl/loop.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/dialog.hpp"
#include "platform/sdl/frame_wait.hpp"
#include "platform/sdl/input_sdl.hpp"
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
      case T::KeyDown:
        if (e.code >= 0 && e.code < key::kCount) keys[e.code] = true;
        break;
      case T::KeyUp:
        if (e.code >= 0 && e.code < key::kCount) keys[e.code] = false;
        break;
      case T::PointerDown:
        pointers[p] = true;
        at[p] = {e.x, e.y};
        break;
      case T::PointerMove:
        at[p] = {e.x, e.y};
        break;
      case T::PointerUp:
        pointers[p] = false;
        break;
      case T::RightDown:
        right = true;
        break;
      case T::RightUp:
        right = false;
        break;
      default:
        break;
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

// The figures of the last second, printed once a second. The logic thread only counts:
// reading every thread's CPU time from /proc takes a few milliseconds with the GL driver's
// threads, and done there it would make the next frames late, the figures reporting their
// own cost. A thread of its own samples and prints instead.
struct Stats {
  struct Second {
    std::int64_t frames = 0, presents = 0, work = 0, worstFrame = 0, step = 0, present = 0,
                 worstLate = 0, worstGap = 0;
    double worstError = 0;
  };
  std::int64_t from = 0;
  Second s;

  Stats() = default;
  Stats(const Stats&) = delete;
  Stats& operator=(const Stats&) = delete;
  ~Stats() {
    if (!printer_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    printer_.join();
  }

  // The thread whose own CPU share is reported apart (the logic thread).
  void watch(int tid) { watched_ = tid; }

  // One logic frame: its measured length, how late it began against its due time, and what
  // its step and its whole work took.
  void frame(const FrontEndParts& parts, std::int64_t measured, std::int64_t late,
             std::int64_t stepTook, std::int64_t workTook) {
    ++s.frames;
    s.work += workTook;
    s.step += stepTook;
    s.worstFrame = std::max(s.worstFrame, measured);
    s.worstLate = std::max(s.worstLate, late);
    if (parts.sync && parts.sync->locked())
      s.worstError = std::max(s.worstError, std::fabs(parts.sync->lastError()));
  }
  bool due(std::int64_t now) const { return now - from >= 1000000; }
  // Hands the second over to the printer and starts the next.
  void print(const Game& game, const FrontEndParts& parts, std::int64_t now) {
    Report r{game.scene().name(),
             game.targetFps(),
             static_cast<double>(now - from) / 1e6,
             s,
             parts.device ? parts.device->takeWorstCallbackMicros() : 0.0,
             parts.device ? parts.device->gaps() : 0,
             parts.device ? parts.device->blockFrames() : 0,
             parts.device ? parts.device->shortSlice() : -1,
             parts.device ? parts.device->reportedLatencyMs() : -1};
    if (!printer_.joinable()) printer_ = std::thread([this] { run(); });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ = std::move(r);  // a second the printer has not reached yet is dropped
      fresh_ = true;
    }
    wake_.notify_one();
    s = Second{};
    from = now;
  }

 private:
  struct Report {
    std::string scene;
    int fps = 0;
    double secs = 1;
    Second s;
    double callbackWorst = 0;
    std::int64_t audioGaps = 0;  // since the start
    int audioBlock = 0;
    int audioSlice = -1;      // the audio thread's short slice: 1 granted, 0 not, -1 not known
    int audioLatencyMs = -1;  // as the sound server reports it; -1 where none does
  };

  void run() {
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
        if (stop_) return;
        r = std::move(pending_);
        fresh_ = false;
      }
      cpu.sample(monotonicMicros());
      char cpuText[96] = "CPU not measured";
      if (cpu.available())
        std::snprintf(cpuText, sizeof cpuText, "CPU %.1f %% of a core (logic thread %.1f %%)",
                      cpu.gameShare() * 100, cpu.watchedShare() * 100);
      const Second& v = r.s;
      std::fprintf(stderr,
                   "stats: %s at %d fps: %.0f frames/s, %.0f presents/s; %s; worst lateness "
                   "%lld us; worst picture gap %.1f ms; step %.0f us, present %.0f us, frame "
                   "work %.0f us (averages); worst frame %lld us; audio callback worst %.0f us; "
                   "audio gaps %lld, block %d frames, short slice %s, server latency %d ms; "
                   "sync error worst %.1f ms\n",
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
                   r.audioLatencyMs, v.worstError * 1000);
    }
  }

  int watched_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  Report pending_;
  bool fresh_ = false, stop_ = false;
  std::thread printer_;  // last: started once the rest is there, joined first
};

// The first presented frame, on stderr with the wall clock, so that a script can set it
// against the moment it started the program.
void noteFirstPresent(bool stats, bool& done) {
  if (done) return;
  done = true;
  if (!stats) return;
  const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  std::fprintf(stderr, "stats: first frame presented at %lld ns\n", static_cast<long long>(wall));
}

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

// The dialog has just opened: the game lets go of everything it was told is held.
void releaseForDialog(Held& held, SdlInput& input, std::vector<InputEvent>& out) {
  held.releaseAll(out);
  std::vector<InputEvent> fingers;  // already among the releases above
  input.releaseFingers(fingers);
}

void runSingleThread(Game& game, const FrontEndParts& parts, const LoopOptions& options) {
  PresentGate gate(parts.window ? parts.window->refreshRate() : 60);
  SdlInput input;
  Held held;
  std::vector<InputEvent> events, pending;
  DrawList overlay;
  bool dialogWasOpen = false;

  std::int64_t lastStart = monotonicMicros() - 1000000 / std::max(1, game.targetFps());
  SilentMixer silent;
  silent.from = lastStart;
  Stats stats;
  stats.from = lastStart;
  stats.watch(thisThreadId());
  FrameWaiter waiter(monotonicMicros);
  std::int64_t due = monotonicMicros(), lastPresent = 0;
  bool firstShown = false;

  const auto maxFrames = static_cast<std::uint64_t>(std::max<std::int64_t>(0, options.maxFrames));
  for (std::uint64_t n = 0; (maxFrames == 0 || n < maxFrames) && !game.quitRequested(); ++n) {
    const std::int64_t start = monotonicMicros();
    const std::int64_t late = std::max<std::int64_t>(0, start - due);
    // A stall (a dragged window, a debugger) counts as at most a second.
    const std::int64_t measured = std::clamp<std::int64_t>(start - lastStart, 0, 1000000);
    const std::int64_t begins = lastStart;  // the moment this frame's begin update stands for
    lastStart = start;

    events.clear();
    events.swap(pending);
    if (pollEvents(parts, input, events)) break;
    ageEvents(events, begins);  // a late event is judged as of its own moment
    if (parts.dialog) dialogWasOpen = parts.dialog->active();
    for (const InputEvent& ev : events) held.note(ev);

    std::int64_t micros = measured;
    if (parts.sync && parts.tracked)
      micros = parts.sync->frame(measured, parts.tracked->trackedHeard());
    const std::int64_t stepFrom = monotonicMicros();
    game.step(micros, events);
    const std::int64_t stepTook = monotonicMicros() - stepFrom;

    // The dialog may have opened during this step: the game lets go of what it holds in the
    // next frame, and gets nothing more until the dialog closes.
    if (parts.dialog && parts.dialog->active() && !dialogWasOpen) {
      releaseForDialog(held, input, pending);
      dialogWasOpen = true;
    }
    silent.frame(parts, start);

    bool presented = false;
    const std::int64_t presentFrom = monotonicMicros();
    if (parts.renderer && gate.due(presentFrom)) {
      present(parts, game.draw(), overlay);
      presented = true;
      noteFirstPresent(options.stats, firstShown);
      if (lastPresent > 0) stats.s.worstGap = std::max(stats.s.worstGap, presentFrom - lastPresent);
      lastPresent = presentFrom;
    }
    const std::int64_t presentTook = presented ? monotonicMicros() - presentFrom : 0;

    const std::int64_t end = monotonicMicros();
    if (parts.clock) parts.clock->frameDone(end, end - start, presented);
    if (options.stats) {
      stats.frame(parts, measured, late, stepTook, end - start);
      stats.s.presents += presented;
      stats.s.present += presentTook;
      if (stats.due(end)) stats.print(game, parts, end);
    }
    due = monotonicMicros() + frameWaitMicros(start, monotonicMicros(), game.targetFps());
    waiter.waitUntil(due);
  }
}

// What the two threads share besides the queue's and the slot's own locks.
struct HandOff {
  EventQueue events;
  FrameSlot frame;
  std::atomic<bool> stop{false}, finished{false};
  std::atomic<std::int64_t> presents{0}, presentMicros{0};  // totals since the start
  // Longest wait between two presents of fresh frames since the game's thread last looked.
  std::atomic<std::int64_t> worstGap{0};
};

// The game's thread: steps the game at its own rate and publishes each frame's drawing.
void runGameThread(Game& game, const FrontEndParts& parts, const LoopOptions& options,
                   HandOff& hand) {
  std::vector<InputEvent> events;
  std::int64_t lastStart = monotonicMicros() - 1000000 / std::max(1, game.targetFps());
  SilentMixer silent;
  silent.from = lastStart;
  Stats stats;
  stats.from = lastStart;
  nameThisThread("kes-logic");
  // A thread that wakes every 1.1 ms for microseconds of work should not wait behind the
  // renderer's helpers for a core: higher priority where the system grants it.
  const bool raised = SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH) == 0;
  stats.watch(thisThreadId());
  FrameWaiter waiter(monotonicMicros);  // made on this thread: its timer settings are this thread's
  if (options.stats)
    std::fprintf(stderr, "stats: logic thread: %s, short slice %s, priority %s\n", waiter.kind(),
                 waiter.shortSlice() ? "granted" : "not granted",
                 raised ? "raised" : "as it was (not granted)");
  std::int64_t presentsSeen = 0, presentMicrosSeen = 0;
  std::int64_t due = monotonicMicros();

  const auto maxFrames = static_cast<std::uint64_t>(std::max<std::int64_t>(0, options.maxFrames));
  for (std::uint64_t n = 0;
       (maxFrames == 0 || n < maxFrames) && !hand.stop.load() && !game.quitRequested(); ++n) {
    const std::int64_t start = monotonicMicros();
    const std::int64_t late = std::max<std::int64_t>(0, start - due);
    const std::int64_t measured = std::clamp<std::int64_t>(start - lastStart, 0, 1000000);
    const std::int64_t begins = lastStart;
    lastStart = start;

    hand.events.takeAll(events);
    ageEvents(events, begins);
    std::int64_t micros = measured;
    if (parts.sync && parts.tracked)
      micros = parts.sync->frame(measured, parts.tracked->trackedHeard());
    const std::int64_t stepFrom = monotonicMicros();
    game.step(micros, events);
    const std::int64_t stepTook = monotonicMicros() - stepFrom;
    silent.frame(parts, start);
    hand.frame.publish(game.draw());

    const std::int64_t end = monotonicMicros();
    if (parts.clock) parts.clock->workDone(end, end - start);
    if (options.stats) {
      stats.frame(parts, measured, late, stepTook, end - start);
      if (stats.due(end)) {
        const std::int64_t p = hand.presents.load(), pm = hand.presentMicros.load();
        stats.s.presents = p - presentsSeen;
        stats.s.present = pm - presentMicrosSeen;
        stats.s.worstGap = hand.worstGap.exchange(0);
        presentsSeen = p;
        presentMicrosSeen = pm;
        stats.print(game, parts, end);
      }
    }
    due = nextFrameDue(due, monotonicMicros(), game.targetFps());
    waiter.waitUntil(due);
  }
  hand.finished.store(true);
}

void runThreaded(Game& game, const FrontEndParts& parts, const LoopOptions& options) {
  PresentGate gate(parts.window ? parts.window->refreshRate() : 60);
  SdlInput input;
  Held held;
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
    for (const InputEvent& ev : events) held.note(ev);
    if (parts.dialog) {
      const bool wasOpen = parts.dialog->active();
      parts.dialog->openQueued();
      if (parts.dialog->active() && !wasOpen) releaseForDialog(held, input, events);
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
