#pragma once
// Makes sounds on a worker thread, ahead of need, so that synthesising a four-minute track
// never holds up a frame. The mixer asks with ifMade() every frame while a sound waits; the
// worker makes the most recently asked sound first, and forgets what nobody has asked for in
// a second (an arrow pressed again before the last song was made). What it made stays held,
// the most recently asked first, within a byte budget: the sounds in play and the one made
// ahead of the level cost nothing twice.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media.hpp"

namespace kes {

class SoundMaker {
 public:
  using Make = std::function<std::shared_ptr<const Pcm>(int)>;
  using Now = std::function<std::int64_t()>;  // monotonic micros
  // `count` sounds, indices 0 .. count - 1; made ones are kept within `budgetBytes`.
  SoundMaker(Make make, int count, std::size_t budgetBytes, Now now);
  ~SoundMaker();
  SoundMaker(const SoundMaker&) = delete;
  SoundMaker& operator=(const SoundMaker&) = delete;

  // The sound if it is made; otherwise null, and the worker makes it soon. An index out of
  // range gives an empty sound at once.
  std::shared_ptr<const Pcm> ifMade(int index);
  // Waits for the sound (for a caller that must have it now).
  std::shared_ptr<const Pcm> get(int index);

  // For the figures and the tests.
  std::size_t keptBytes() const;
  int made() const;  // sounds made since the start

 private:
  struct Entry {
    std::shared_ptr<const Pcm> pcm;
    std::int64_t askedAt = -1;  // last ask while not made; -1: not wanted
    std::uint64_t lastUse = 0;  // for the budget: the least recently asked go first
  };
  void run();
  void trimLocked(int keep);

  Make make_;
  Now now_;
  std::size_t budget_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<Entry> entries_;
  std::uint64_t uses_ = 0;
  int made_ = 0;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace kes
