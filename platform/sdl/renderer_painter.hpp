#pragma once
// The renderer's sprite painter: a worker thread that paints listed sprites ahead, and the
// pictures it has painted that the renderer has not taken yet.
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/sdl/renderer.hpp"

namespace kes {

struct Renderer::Painter {
  std::mutex mutex;
  std::unordered_set<const SpriteInfo*> listed;  // fixed before the worker starts
  std::unordered_map<const SpriteInfo*, Image> painted;
  std::atomic<bool> stop{false};
  std::thread worker;

  ~Painter() {
    stop.store(true);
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
};

}  // namespace kes
