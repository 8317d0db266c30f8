#pragma once
// The desktop keys for the player's options, taken before the game sees them: F11 toggles
// fullscreen, - and = step the volume, [ and ] step the audio offset. Each change is saved at
// once and shown for a second in a small note over the game. Files dropped on the window go to
// onDrop, and what became of them comes back through post(), from any thread, into the same
// note. A save that failed, of the options or of anything else, shows its line below it for a
// few seconds. Window's thread only, but for post().
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/draw.hpp"
#include "platform/options.hpp"
#include "platform/save_notice.hpp"

namespace kes {

class Window;

class OptionKeys {
 public:
  static constexpr std::int64_t kShowMicros = 1000000;
  static constexpr std::int64_t kPostedMicros = 4000000;  // time to read a longer line

  // window may be null (no fullscreen then); notices may be null (no failure lines then).
  OptionKeys(OptionsStore& store, Window* window, const SaveNotices* notices = nullptr)
      : store_(store), window_(window), notices_(notices) {}

  // True when the event is one of the option keys or a drop, which then never reaches the
  // game.
  bool handle(const SDL_Event& e, std::int64_t nowMicros);
  // The files of one drop (SDL sends them one by one between a begin and a complete).
  std::function<void(std::vector<std::string>)> onDrop;
  // Shows a note from any thread (what a drop added).
  void post(std::string note, std::int64_t nowMicros);
  // The note of the last change and the line of a failed save, while they show, in the
  // screen layer of out.
  void draw(DrawList& out, std::int64_t nowMicros) const;
  bool showing(std::int64_t nowMicros) const {
    return noteShowing(nowMicros) || (notices_ && !notices_->line(nowMicros).empty());
  }
  std::string note() const {
    std::lock_guard lock(mutex_);
    return note_;
  }
  // Puts the window into the desktop's fullscreen, or back into its own frame at the size it
  // had (a desktop without a window manager does not give it back by itself).
  void setFullscreen(bool on);

 private:
  void show(std::string note, std::int64_t nowMicros, std::int64_t forMicros = kShowMicros);
  bool handleDrop(const SDL_Event& e);
  bool noteShowing(std::int64_t nowMicros) const {
    std::lock_guard lock(mutex_);
    return !note_.empty() && nowMicros - shownAt_ < showFor_;
  }
  OptionsStore& store_;
  Window* window_;
  const SaveNotices* notices_;
  mutable std::mutex mutex_;  // the note, which post() may change from another thread
  std::string note_;
  std::int64_t shownAt_ = 0;
  std::int64_t showFor_ = kShowMicros;
  std::vector<std::string> dropped_;  // the files of the drop under way
  bool dropping_ = false;
  int windowedW_ = 0, windowedH_ = 0;
};

}  // namespace kes
