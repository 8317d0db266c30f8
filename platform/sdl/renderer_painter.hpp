#pragma once
// The renderer's sprite painter: a worker thread that paints listed sprites ahead, then the
// frames of big strips as they are asked for, and the pictures it has painted that the
// renderer has not taken yet.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/sdl/renderer.hpp"

namespace kes {

struct Renderer::Painter {
  using FrameKey = std::pair<const SpriteInfo*, int>;
  std::mutex mutex;
  std::condition_variable wake;
  std::unordered_set<const SpriteInfo*> listed;  // fixed before the worker starts
  std::unordered_map<const SpriteInfo*, Image> painted;
  std::deque<FrameKey> asked;  // frames to paint, before the rest of the list
  std::set<FrameKey> wanted;   // asked or painted, not taken yet
  std::map<FrameKey, Image> paintedFrames;
  bool stop = false;
  std::thread worker;

  ~Painter() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }
  std::optional<Image> take(const SpriteInfo* s) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = painted.find(s);
    if (it == painted.end()) return std::nullopt;
    Image img = std::move(it->second);
    painted.erase(it);
    return img;
  }
  // The frame if it is painted; otherwise it is asked for (once) and nothing comes back.
  std::optional<Image> takeFrame(const SpriteInfo* s, int frame) {
    const FrameKey key{s, frame};
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = paintedFrames.find(key);
      if (it != paintedFrames.end()) {
        Image img = std::move(it->second);
        paintedFrames.erase(it);
        wanted.erase(key);
        return img;
      }
      if (!wanted.insert(key).second) return std::nullopt;  // on its way
      asked.push_back(key);
    }
    wake.notify_all();
    return std::nullopt;
  }
};

}  // namespace kes
