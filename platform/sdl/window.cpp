#include "platform/sdl/window.hpp"

#include <algorithm>
#include <cstdio>

namespace kes {

void fitWindow(int usableWidth, int usableHeight, int& width, int& height) {
  height = std::max(200, usableHeight * 9 / 10);
  width = height * kScreenWidth / kScreenHeight;
  if (usableWidth > 0 && width > usableWidth) {  // a very wide-screen-less desktop
    width = usableWidth;
    height = width * kScreenHeight / kScreenWidth;
  }
}

Window::Window(const std::string& title, bool software) {
  if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = SDL_GetError();
    return;
  }
  bool touch = SDL_GetNumTouchDevices() > 0;
  SDL_Rect usable{0, 0, 1080, 1920};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  int w, h;
  fitWindow(usable.w, usable.h, w, h);
#ifdef __EMSCRIPTEN__
  // The page sizes the canvas's pixels itself (app/web), never past the game's own size.
  Uint32 flags = SDL_WINDOW_RESIZABLE;
#else
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  if (touch) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_.reset(
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags));
  if (!window_) {
    error_ = SDL_GetError();
    return;
  }
  // No vsync: presenting must never hold up a 900-frame-per-second step.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // A software renderer shows its pictures through the window's own framebuffer. Left to
  // itself SDL would put that framebuffer on a GL texture wherever GL starts, even a GL that
  // is itself software: a whole GL driver loaded (some 70 MB here) to copy one picture a frame.
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!software) renderer_.reset(SDL_CreateRenderer(sdl(), -1, SDL_RENDERER_ACCELERATED));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(sdl(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) {
    error_ = SDL_GetError();
    return;
  }
  SDL_RenderSetLogicalSize(renderer(), kScreenWidth, kScreenHeight);
}

Window::~Window() = default;

void Window::setIcon(const Image& icon) {
  if (!window_ || icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4)
    return;
  // SDL copies the pixels, so the surface may wrap the image's own bytes for the call.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                         icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(sdl(), s);
  SDL_FreeSurface(s);
}

Letterbox Window::letterbox() const {
  Letterbox b;
  int w = kScreenWidth, h = kScreenHeight;
  if (window_) SDL_GetWindowSize(sdl(), &w, &h);
  b.windowWidth = w;
  b.windowHeight = h;
  b.logicalWidth = kScreenWidth;
  b.logicalHeight = kScreenHeight;
  return b;
}

int Window::refreshRate() const {
  SDL_DisplayMode m;
  int d = window_ ? SDL_GetWindowDisplayIndex(sdl()) : 0;
  if (SDL_GetCurrentDisplayMode(std::max(0, d), &m) == 0 && m.refresh_rate > 0)
    return m.refresh_rate;
  return 60;
}

std::string Window::describe() const {
  SDL_RendererInfo info{};
  if (renderer_) SDL_GetRendererInfo(renderer(), &info);
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(sdl(), &w, &h);
  char buf[160];
  std::snprintf(buf, sizeof buf, "window %dx%d, renderer %s, display %d Hz", w, h,
                info.name ? info.name : "none", refreshRate());
  return buf;
}

}  // namespace kes
