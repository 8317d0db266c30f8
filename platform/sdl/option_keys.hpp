#pragma once
// The desktop keys for the player's options, taken before the game sees them: F11 toggles
// fullscreen, - and = step the volume, [ and ] step the audio offset. Each change is saved at
// once and shown for a second in a small note over the game. Window's thread only.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/draw.hpp"
#include "platform/options.hpp"

namespace kes {

class Window;

class OptionKeys {
 public:
  static constexpr std::int64_t kShowMicros = 1000000;

  // window may be null (no fullscreen then).
  OptionKeys(OptionsStore& store, Window* window) : store_(store), window_(window) {}

  // True when the event is one of the option keys, which then never reaches the game.
  bool handle(const SDL_Event& e, std::int64_t nowMicros);
  // The note of the last change, while it shows, in the screen layer of out.
  void draw(DrawList& out, std::int64_t nowMicros) const;
  bool showing(std::int64_t nowMicros) const {
    return !note_.empty() && nowMicros - shownAt_ < kShowMicros;
  }
  const std::string& note() const { return note_; }
  // Puts the window into the desktop's fullscreen, or back into its own frame at the size it
  // had (a desktop without a window manager does not give it back by itself).
  void setFullscreen(bool on);

 private:
  void show(std::string note, std::int64_t nowMicros);
  OptionsStore& store_;
  Window* window_;
  std::string note_;
  std::int64_t shownAt_ = 0;
  int windowedW_ = 0, windowedH_ = 0;
};

}  // namespace kes
