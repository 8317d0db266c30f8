/*
 * Turns SDL key and drop events into option changes and draws the note that reports them. handle()
 * tries drops first, then maps the key to an Action, has the store apply it and carries on with
 * the Options it gets back. Notes from keys and from post() meet in show(), which sets the text,
 * start time and duration under one mutex. The drop list and the remembered window size have no
 * lock, so they stay on the window's thread.
 */
#include "platform/sdl/option_keys.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/sdl/window.hpp"

namespace kes {

namespace {

enum class Action { None, Fullscreen, VolumeDown, VolumeUp, OffsetDown, OffsetUp };

// Keycodes follow the keyboard layout, so = and a + key of its own both raise the volume, as does
// the keypad's +.
Action actionOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_F11:
      return Action::Fullscreen;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return Action::VolumeDown;
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
      return Action::VolumeUp;
    case SDLK_LEFTBRACKET:
      return Action::OffsetDown;
    case SDLK_RIGHTBRACKET:
      return Action::OffsetUp;
    default:
      return Action::None;
  }
}

// The sign is printed for positive values too, without decimals: 15 gives "AUDIO OFFSET +15 MS".
std::string offsetNote(double ms) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "AUDIO OFFSET %+.0f MS", ms);
  return buf;
}

}  // namespace

void OptionKeys::setFullscreen(bool on) {
  SDL_Window* w = window_ ? window_->sdl() : nullptr;
  if (!w) return;
  // The desktop flag includes the bit of plain fullscreen, so a nonzero result covers both kinds.
  const bool now = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // Without this return, a repeated "on" would overwrite the remembered window size with the
  // fullscreen one.
  if (on == now) return;
  if (on) {
    // Read before the switch, while the window still has its own size.
    SDL_GetWindowSize(w, &windowedW_, &windowedH_);
    SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(w, 0);
    // Both are 0 until fullscreen was entered through here; then there is no size to put back.
    if (windowedW_ > 0 && windowedH_ > 0) SDL_SetWindowSize(w, windowedW_, windowedH_);
  }
}

bool OptionKeys::handle(const SDL_Event& e, std::int64_t now) {
  if (handleDrop(e)) return true;
  if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
  const Action a = actionOf(e.key.keysym.sym);
  if (a == Action::None) return false;
  // Releases, and a held F11, are taken too but change nothing; held steps repeat.
  if (e.type == SDL_KEYUP || (e.key.repeat && a == Action::Fullscreen)) return true;
  // The window and the note below use the Options that change() returns, not a value worked out
  // here.
  Options o = store_.change([a](Options& x) {
    switch (a) {
      case Action::Fullscreen:
        x.fullscreen = !x.fullscreen;
        break;
      case Action::VolumeDown:
        x.volume -= kVolumeStep;
        break;
      case Action::VolumeUp:
        x.volume += kVolumeStep;
        break;
      case Action::OffsetDown:
        x.audioOffsetMs -= kAudioOffsetStepMs;
        break;
      case Action::OffsetUp:
        x.audioOffsetMs += kAudioOffsetStepMs;
        break;
      case Action::None:
        break;
    }
  });
  switch (a) {
    case Action::Fullscreen:
      setFullscreen(o.fullscreen);
      show(o.fullscreen ? "FULLSCREEN ON" : "FULLSCREEN OFF", now);
      break;
    case Action::VolumeDown:
    case Action::VolumeUp:
      show("VOLUME " + std::to_string(o.volume), now);
      break;
    // Only the two offset actions get here, since None returned above.
    default:
      show(offsetNote(o.audioOffsetMs), now);
      break;
  }
  return true;
}

// A new note replaces the one showing at once; nothing is queued. All three fields change under
// one lock, so noteShowing() never times a new text by the old note's start.
void OptionKeys::show(std::string note, std::int64_t now, std::int64_t forMicros) {
  std::lock_guard lock(mutex_);
  note_ = std::move(note);
  shownAt_ = now;
  showFor_ = forMicros;
}

void OptionKeys::post(std::string note, std::int64_t now) {
  show(std::move(note), now, kPostedMicros);
}

bool OptionKeys::handleDrop(const SDL_Event& e) {
  switch (e.type) {
    case SDL_DROPBEGIN:
      dropping_ = true;
      dropped_.clear();
      return true;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
      // SDL hands the string over to the receiver, so it is freed for dropped text too, though
      // only file paths are kept.
      if (e.drop.file) {
        if (e.type == SDL_DROPFILE) dropped_.emplace_back(e.drop.file);
        SDL_free(e.drop.file);
      }
      // A system that sends no begin and complete drops one file at a time.
      if (!dropping_ && !dropped_.empty() && onDrop) onDrop(std::move(dropped_));
      // Also empties the list when no onDrop is set, and after the move, which leaves the vector's
      // content unspecified.
      if (!dropping_) dropped_.clear();
      return true;
    case SDL_DROPCOMPLETE:
      dropping_ = false;
      // A drop that held only text leaves the list empty and calls nothing.
      if (!dropped_.empty() && onDrop) onDrop(std::move(dropped_));
      dropped_.clear();
      return true;
    default:
      return false;
  }
}

void OptionKeys::draw(DrawList& out, std::int64_t now) const {
  const std::string failure = notices_ ? notices_->line(now) : std::string();
  const bool noteShown = noteShowing(now);
  if (!noteShown && failure.empty()) return;
  out.setLayer(Layer::Screen);
  DrawState saved = out.state;
  out.state.font = Font::Default;
  out.state.alpha = 1;
  out.state.color = kWhite;
  out.state.halign = HAlign::Center;
  out.state.valign = VAlign::Middle;
  // Near the top, below the splash title and the score.
  if (noteShown) {
    const std::string note = this->note();
    // As wide as the note needs, within the screen.
    const double half = std::clamp(static_cast<double>(note.size()) * 9 + 40, 200.0, 350.0);
    out.rect(360 - half, 170, 360 + half, 250, Color{20, 22, 28}, 0.85, false);
    out.rect(360 - half, 170, 360 + half, 250, kWhite, 0.85, true);
    out.text(360, 210, note, 0.5, 0.5);
  }
  // A failed save's line, below the note.
  if (!failure.empty()) {
    out.rect(40, 262, 680, 318, Color{90, 20, 24}, 0.9, false);
    out.rect(40, 262, 680, 318, kWhite, 0.9, true);
    out.text(360, 290, failure, 0.34, 0.34);
  }
  out.state = saved;
}

}  // namespace kes
