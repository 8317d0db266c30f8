#pragma once
// What the front end hears from the file layer about saves: each file written whole (the
// browser then writes its storage back) and each save that failed, kept for a few seconds as
// one line for the player ("RECORDS NOT SAVED: NO SPACE LEFT ON DEVICE"). Thread-safe: saves
// come from the game's thread and from the window's (the option keys).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "platform/services.hpp"

namespace kes {

class SaveNotices : public SaveListener {
 public:
  static constexpr std::int64_t kShowMicros = 4000000;

  explicit SaveNotices(std::function<std::int64_t()> nowMicros) : now_(std::move(nowMicros)) {}

  void saved(const std::filesystem::path& file) override;
  void notSaved(const std::filesystem::path& file, const std::string& why) override;

  // True once for every run of saves since the last call.
  bool takeSaved() { return saved_.exchange(false); }
  // The line of the latest failure while it shows, else empty.
  std::string line(std::int64_t nowMicros) const;

 private:
  std::function<std::int64_t()> now_;
  std::atomic<bool> saved_{false};
  mutable std::mutex mutex_;
  std::string line_;
  std::int64_t shownAt_ = 0;
};

// The player's words for a failed save of `file`: "RECORDS NOT SAVED: <reason>".
std::string notSavedLine(const std::filesystem::path& file, const std::string& why);

}  // namespace kes
