#include "platform/sdl/stream_feed.hpp"

#include <algorithm>
#include <chrono>

#if !defined(__EMSCRIPTEN__)
#include <SDL.h>

#include "platform/sdl/frame_wait.hpp"
#include "platform/sdl/thread_cpu.hpp"
#endif

namespace kes {

namespace {
constexpr std::int64_t kMask = StreamFeed::kCapacity - 1;
// A pass reads this much of each feed before the next feed's turn, so a feed just started
// (or just seeked) gets its first samples soon even beside a feed far behind.
constexpr int kPiece = 4096;
}  // namespace

std::shared_ptr<StreamFeed> StreamFeed::make(std::shared_ptr<const PcmStream> stream,
                                             std::int64_t start, bool loop) {
  if (!stream) return nullptr;
  std::unique_ptr<PcmReader> reader = stream->reader();
  if (!reader) return nullptr;
  return std::make_shared<StreamFeed>(std::move(stream), std::move(reader), start, loop);
}

StreamFeed::StreamFeed(std::shared_ptr<const PcmStream> stream, std::unique_ptr<PcmReader> reader,
                       std::int64_t start, bool loop)
    : stream_(std::move(stream)),
      reader_(std::move(reader)),
      length_(std::max<std::int64_t>(0, stream_->frames())),
      start_(std::clamp<std::int64_t>(start, 0, length_)),
      loop_(loop && length_ > 0),
      ring_(std::make_unique<std::int16_t[]>(kCapacity)) {}

std::int64_t StreamFeed::frameAt(std::int64_t offset) const {
  const std::int64_t f = start_ + offset;
  return loop_ ? f % length_ : f;
}

void StreamFeed::take(std::int16_t* out, int frames) {
  if (frames <= 0) return;
  const std::int64_t t = taken_.load(std::memory_order_relaxed);
  const std::int64_t ready = std::clamp<std::int64_t>(filled_.load(std::memory_order_acquire) - t,
                                                      0, static_cast<std::int64_t>(frames));
  for (std::int64_t i = 0; i < ready; ++i)
    out[i] = ring_[static_cast<std::size_t>((t + i) & kMask)];
  std::fill(out + ready, out + frames, std::int16_t{0});
  // Past the end of a sound played once is no one's fault: only frames inside it count.
  std::int64_t inside = frames;
  if (!loop_) inside = std::clamp<std::int64_t>(length_ - start_ - t, 0, frames);
  if (inside > ready) starved_.fetch_add(inside - ready, std::memory_order_relaxed);
  taken_.store(t + frames, std::memory_order_release);
}

int StreamFeed::fill(int most) {
  const std::int64_t t = taken_.load(std::memory_order_acquire);
  std::int64_t e = filled_.load(std::memory_order_relaxed);
  // The callback went past what was read (it heard silence there): read on from where it is.
  if (e < t) e = t;
  std::int64_t n = std::min<std::int64_t>(most, t + kCapacity - e);
  if (!loop_) n = std::min(n, length_ - start_ - e);
  if (n <= 0) {
    if (e != filled_.load(std::memory_order_relaxed)) filled_.store(e, std::memory_order_release);
    return 0;
  }
  const std::int64_t total = n;
  while (n > 0) {
    const std::int64_t frame = frameAt(e);
    if (readerAt_ != frame) {
      reader_->seek(frame);
      readerAt_ = frame;
    }
    std::int64_t piece = std::min(n, kCapacity - (e & kMask));
    if (loop_) piece = std::min(piece, length_ - frame);
    std::int16_t* dst = ring_.get() + (e & kMask);
    const int got = reader_->read(dst, static_cast<int>(piece));
    // A stream is never short inside its length; were it so, silence beats old samples.
    std::fill(dst + std::clamp<std::int64_t>(got, 0, piece), dst + piece, std::int16_t{0});
    readerAt_ = got == piece ? frame + piece : -1;
    e += piece;
    n -= piece;
    filled_.store(e, std::memory_order_release);
  }
  return static_cast<int>(total);
}

StreamFeeder::StreamFeeder(bool worker) {
#if !defined(__EMSCRIPTEN__)
  if (worker) worker_ = std::thread([this] { run(); });
#else
  (void)worker;  // the page has no threads: its frames fill the feeds
#endif
}

StreamFeeder::~StreamFeeder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void StreamFeeder::add(std::shared_ptr<StreamFeed> feed) {
  if (!feed) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Without a worker the first samples are read now, before the callback can ask for them.
  if (!worker()) topUp(*feed);
  feeds_.push_back(std::move(feed));
  wake_.notify_all();
}

void StreamFeeder::remove(const StreamFeed* feed) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(feeds_, [this, feed](const std::shared_ptr<StreamFeed>& f) {
    if (f.get() != feed) return false;
    starvedGone_ += f->starved();
    return true;
  });
}

void StreamFeeder::fillAll() {
  if (worker()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& f : feeds_) topUp(*f);
}

void StreamFeeder::topUp(StreamFeed& feed) {
  for (std::int64_t want = StreamFeed::kAheadWithoutWorker - feed.ahead(); want > 0;) {
    const int got = feed.fill(static_cast<int>(want));
    if (got <= 0) break;
    want -= got;
  }
}

std::int64_t StreamFeeder::starved() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::int64_t n = starvedGone_;
  for (const auto& f : feeds_) n += f->starved();
  return n;
}

void StreamFeeder::run() {
#if !defined(__EMSCRIPTEN__)
  nameThisThread("kes-stream");
  // It does the callback's reading: it stands with the audio thread (a raised priority, the
  // short slice), not behind the workers that make things ahead.
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
  wakePromptly();
#endif
  std::vector<std::shared_ptr<StreamFeed>> feeds;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stop_) return;
    if (feeds_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // Filled without the lock, so the game thread never waits for a read to add or remove.
    feeds = feeds_;
    lock.unlock();
    bool more = true;
    std::int64_t read = 0;
    while (more) {
      more = false;
      for (const auto& f : feeds) {
        const int n = f->fill(kPiece);
        read += n;
        more = more || n > 0;
      }
    }
    feeds.clear();  // a feed removed meanwhile is let go here, not kept to the next pass
    lock.lock();
    // Full: the callback takes a block every few milliseconds, so a look every 10 ms keeps
    // each feed nearly full; a feed added wakes it at once. Much taken since the last look (a
    // server filling its buffer after a device opened): look again soon.
    wake_.wait_for(lock, std::chrono::milliseconds(read > kPiece ? 1 : 10));
  }
}

}  // namespace kes
