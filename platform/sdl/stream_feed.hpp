#pragma once
// A streamed sound is read ahead of the audio callback, so the callback never synthesises a
// track or reads a file: a StreamFeed holds the next three seconds of one voice, filled by a
// StreamFeeder's worker (or, where there are no threads, 0.74 s of them, topped up once a
// frame), and the callback only copies from it. One feed per start position: a seek makes a
// new one, so the filling and the copying each keep to their own end of one ring.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media.hpp"

namespace kes {

class StreamFeed {
 public:
  // Frames held ahead: 3 s at 44.1 kHz (256 KB). A sound server fills its buffer at once when a
  // device opens (a second through a null sink, seen when the block grew): the ring must hold
  // more than that, or the rest is heard as silence.
  static constexpr int kCapacity = 1 << 17;
  static constexpr int kPrime = 2048;  // read as it is made: 46 ms for the worker to wake
  // Without a worker (the page) the frames fill the feeds, and keep them this far ahead only:
  // 0.74 s, more than the page's sound ring and a long frame take at once. Reading 3 s ahead
  // as a level's track started cost one frame tens of milliseconds on a slow phone.
  static constexpr int kAheadWithoutWorker = 1 << 15;

  // A feed of `stream` from `start` (clamped to it) on, wrapping to its first frame when
  // `loop`. Null when the stream gives no reader. Allocates: made on the game thread.
  static std::shared_ptr<StreamFeed> make(std::shared_ptr<const PcmStream> stream,
                                          std::int64_t start, bool loop);
  StreamFeed(std::shared_ptr<const PcmStream> stream, std::unique_ptr<PcmReader> reader,
             std::int64_t start, bool loop);

  // Audio thread: the next `frames` samples. What the filler has not reached yet is silence
  // (the position runs on all the same, so the music stays where it would be).
  void take(std::int16_t* out, int frames);
  // The filler (one thread at a time, the maker before it hands the feed over): reads up to
  // `most` frames ahead; how many it read.
  int fill(int most);

  std::int64_t start() const { return start_; }
  // Frames read and not taken yet.
  std::int64_t ahead() const {
    return std::max<std::int64_t>(
        0, filled_.load(std::memory_order_acquire) - taken_.load(std::memory_order_acquire));
  }
  // Frames the callback found not read yet (heard as silence).
  std::int64_t starved() const { return starved_.load(std::memory_order_relaxed); }

 private:
  std::int64_t frameAt(std::int64_t offset) const;

  std::shared_ptr<const PcmStream> stream_;  // outlives the reader below
  std::unique_ptr<PcmReader> reader_;
  std::int64_t length_, start_;
  bool loop_;
  std::unique_ptr<std::int16_t[]> ring_;
  // Offsets from start_: the callback has taken up to taken_, the filler written up to filled_.
  std::atomic<std::int64_t> taken_{0}, filled_{0};
  std::int64_t readerAt_ = -1;  // the filler's: the frame the reader stands at
  std::atomic<std::int64_t> starved_{0};
};

class StreamFeeder {
 public:
  // With `worker` a thread of its own keeps the feeds full; without, fillAll() does.
  explicit StreamFeeder(bool worker);
  ~StreamFeeder();
  StreamFeeder(const StreamFeeder&) = delete;
  StreamFeeder& operator=(const StreamFeeder&) = delete;

  // Game thread. A feed added is read ahead at once; one removed is no longer filled.
  void add(std::shared_ptr<StreamFeed> feed);
  void remove(const StreamFeed* feed);
  // Reads every feed kAheadWithoutWorker frames ahead now; does nothing where the worker fills
  // them (to the brim).
  void fillAll();
  bool worker() const { return worker_.joinable(); }
  // Silent frames heard so far from feeds not filled in time, those removed included.
  std::int64_t starved() const;

 private:
  void run();
  static void topUp(StreamFeed& feed);
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<StreamFeed>> feeds_;
  std::int64_t starvedGone_ = 0;  // of the feeds removed
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace kes
