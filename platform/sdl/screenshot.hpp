#pragma once
// Screenshots without a display: the renderer on a 720 x 1600 software surface, saved as PNG.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/sdl/renderer.hpp"
#include "platform/sdl/sdl_owners.hpp"

namespace kes {

// A software renderer on its own surface. Keeps its textures between frames.
class OffscreenRenderer {
 public:
  OffscreenRenderer(int width, int height, RendererSettings settings);
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  // Draws the list; the pixels are then in surface().
  void render(const DrawList& list);
  SDL_Surface* surface() const { return surface_.get(); }
  Renderer& renderer() { return *renderer_; }
  // Straight RGBA of a pixel (0 when outside).
  SDL_Color pixel(int x, int y) const;
  bool savePng(const std::string& path, std::string* error = nullptr) const;

 private:
  // In this order, so that they go in the reverse: the renderer, its SDL renderer, the surface.
  SurfacePtr surface_;
  RendererPtr sdl_;
  std::unique_ptr<Renderer> renderer_;
};

// Draws the list with the given art (or the PNGs in assetDir) and writes it to pngPath.
// Works with no display. Prints the reason and returns false on failure.
bool renderScreenshot(const DrawList& list, const std::string& pngPath, const std::string& assetDir,
                      const SpriteSource& sprites);

}  // namespace kes
