#include "platform/sdl/sound_maker.hpp"

#include <chrono>
#include <utility>

#include "platform/sdl/thread_cpu.hpp"

namespace kes {

namespace {
// A wish not repeated for this long is dropped: nobody waits for that sound any more.
constexpr std::int64_t kForgetMicros = 1000000;

// A streamed sound holds its score, its drum hits and its kept states, not its samples.
std::size_t bytesOf(const Pcm& p) {
  return p.samples.size() * sizeof(p.samples[0]) + (p.stream ? p.stream->bytes() : 0);
}
}  // namespace

SoundMaker::SoundMaker(Make make, int count, std::size_t budgetBytes, Now now)
    : make_(std::move(make)),
      now_(std::move(now)),
      budget_(budgetBytes),
      entries_(static_cast<std::size_t>(count > 0 ? count : 0)) {
  worker_ = std::thread([this] { run(); });
}

SoundMaker::~SoundMaker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

std::shared_ptr<const Pcm> SoundMaker::ifMade(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return std::make_shared<const Pcm>();
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entries_[static_cast<std::size_t>(index)];
  e.lastUse = ++uses_;
  if (e.pcm) return e.pcm;
  const bool fresh = e.askedAt < 0;
  e.askedAt = now_();
  if (fresh) wake_.notify_one();
  return nullptr;
}

std::shared_ptr<const Pcm> SoundMaker::get(int index) {
  if (auto pcm = ifMade(index)) return pcm;
  std::unique_lock<std::mutex> lock(mutex_);
  Entry& e = entries_[static_cast<std::size_t>(index)];
  while (!e.pcm && !stop_) {
    e.askedAt = now_();  // still wanted while we wait
    wake_.notify_one();
    done_.wait_for(lock, std::chrono::milliseconds(100));
  }
  return e.pcm;
}

std::size_t SoundMaker::keptBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  for (const Entry& e : entries_)
    if (e.pcm) n += bytesOf(*e.pcm);
  return n;
}

int SoundMaker::made() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return made_;
}

void SoundMaker::trimLocked(int keep) {
  // Over the budget: let go of the least recently asked, never `keep` (just made). A sound
  // let go that is still playing stays alive in the mixer's hands.
  for (;;) {
    std::size_t total = 0;
    int oldest = -1;
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
      const Entry& e = entries_[static_cast<std::size_t>(i)];
      if (!e.pcm) continue;
      total += bytesOf(*e.pcm);
      if (i != keep &&
          (oldest < 0 || e.lastUse < entries_[static_cast<std::size_t>(oldest)].lastUse))
        oldest = i;
    }
    if (total <= budget_ || oldest < 0) return;
    entries_[static_cast<std::size_t>(oldest)].pcm.reset();
  }
}

void SoundMaker::run() {
  nameThisThread("kes-tracks");
  lowerThisThread();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The most recently asked wish that is still fresh.
    int next = -1;
    const std::int64_t now = now_();
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
      Entry& e = entries_[static_cast<std::size_t>(i)];
      if (e.pcm || e.askedAt < 0) continue;
      if (now - e.askedAt > kForgetMicros) {
        e.askedAt = -1;
        continue;
      }
      if (next < 0 || e.askedAt > entries_[static_cast<std::size_t>(next)].askedAt) next = i;
    }
    if (stop_) return;
    if (next < 0) {
      wake_.wait(lock);
      continue;
    }
    lock.unlock();
    std::shared_ptr<const Pcm> pcm = make_ ? make_(next) : nullptr;
    if (!pcm) pcm = std::make_shared<const Pcm>();  // nothing to make: an empty sound
    lock.lock();
    Entry& e = entries_[static_cast<std::size_t>(next)];
    e.pcm = std::move(pcm);
    e.askedAt = -1;
    ++made_;
    trimLocked(next);
    done_.notify_all();
  }
}

}  // namespace kes
