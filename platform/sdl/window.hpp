#pragma once
// The game window: a 720 x 1600 logical screen letterboxed into a resizable window that
// fits the desktop, or the whole screen on a touch device.
#include <SDL.h>

#include <string>

#include "platform/media.hpp"
#include "platform/sdl/letterbox.hpp"
#include "platform/sdl/sdl_owners.hpp"

namespace kes {

inline constexpr int kScreenWidth = 720;
inline constexpr int kScreenHeight = 1600;

// The window size that fits a usable desktop area: about 90 % of its height, portrait.
void fitWindow(int usableWidth, int usableHeight, int& width, int& height);

class Window {
 public:
  // software: use SDL's software renderer even when a GPU one exists.
  explicit Window(const std::string& title, bool software = false);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  const std::string& error() const { return error_; }
  SDL_Window* sdl() const { return window_.get(); }
  SDL_Renderer* renderer() const { return renderer_.get(); }
  // The current letterbox, in window coordinates (fingers are normalised to these).
  Letterbox letterbox() const;
  // Refresh rate of the window's display (60 when unknown).
  int refreshRate() const;
  std::string describe() const;
  // The picture the desktop shows for the window (task bar, switcher, title bar).
  void setIcon(const Image& icon);

 private:
  WindowPtr window_;
  RendererPtr renderer_;  // declared after the window, so it goes first
  std::string error_;
};

}  // namespace kes
