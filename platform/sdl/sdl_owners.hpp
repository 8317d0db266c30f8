#pragma once
// Owners for what SDL and SDL_ttf hand out: each freed by its own call when its owner goes,
// on every path, instead of a free call to remember.
#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

namespace kes {

struct SdlFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
  void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};

using SurfacePtr = std::unique_ptr<SDL_Surface, SdlFree>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlFree>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlFree>;
using WindowPtr = std::unique_ptr<SDL_Window, SdlFree>;
using FontPtr = std::unique_ptr<TTF_Font, SdlFree>;
using ControllerPtr = std::unique_ptr<SDL_GameController, SdlFree>;

}  // namespace kes
