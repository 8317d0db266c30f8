/*
 * Draws a list into memory with SDL's software renderer and gives the result back as single pixels
 * or as a PNG. The surface, the SDL renderer and the Renderer are built in that order, each on the
 * one before; if a step fails, the later ones stay empty and render does nothing. renderScreenshot
 * keeps one such renderer in static variables without a lock, so calls to it must not overlap.
 */
#include "platform/sdl/screenshot.hpp"

#include <cstdio>
#include <cstring>

#include "platform/png.hpp"

namespace kes {

OffscreenRenderer::OffscreenRenderer(int width, int height, RendererSettings settings) {
  surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface_) return;
  sdl_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
  if (!sdl_) return;
  renderer_ = std::make_unique<Renderer>(sdl_.get(), std::move(settings));
}

OffscreenRenderer::~OffscreenRenderer() = default;

void OffscreenRenderer::render(const DrawList& list) {
  if (!renderer_) return;
  renderer_->draw(list);
  // SDL may hold draw calls back in a batch; until they are flushed, the surface can lack part of
  // the picture.
  SDL_RenderFlush(sdl_.get());
}

SDL_Color OffscreenRenderer::pixel(int x, int y) const {
  SDL_Color c{0, 0, 0, 0};
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return c;
  const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
  Uint32 v;
  // Copied out as bytes, which needs no aligned pointer; SDL_GetRGBA then sorts the channels by
  // the surface's format.
  std::memcpy(&v, row + x * 4, 4);
  SDL_GetRGBA(v, surface_->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

bool OffscreenRenderer::savePng(const std::string& path, std::string* error) const {
  // Image holds its bytes as R, G, B, A, while the surface is ARGB8888. Converting into a new
  // surface leaves the drawn one unchanged.
  const SurfacePtr rgba(
      surface_ ? SDL_ConvertSurfaceFormat(surface_.get(), SDL_PIXELFORMAT_RGBA32, 0) : nullptr);
  if (!rgba) {
    if (error) *error = std::string("no picture: ") + SDL_GetError();
    return false;
  }
  Image img;
  img.width = rgba->w;
  img.height = rgba->h;
  img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
  // Row by row, because the surface's pitch may be wider than the packed width * 4 of the image.
  for (int y = 0; y < img.height; ++y)
    std::memcpy(img.rgba.data() + static_cast<std::size_t>(y) * img.width * 4,
                static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch,
                static_cast<std::size_t>(img.width) * 4);
  return writePng(path, img, error);
}

bool renderScreenshot(const DrawList& list, const std::string& pngPath, const std::string& assetDir,
                      const SpriteSource& sprites) {
  // One offscreen renderer per asset folder, kept with the art it was first given: a run of
  // screenshots builds its textures and glyphs once.
  static std::unique_ptr<OffscreenRenderer> cached;
  static std::string cachedDir;
  const int w = static_cast<int>(list.screenWidth), h = static_cast<int>(list.screenHeight);
  if (!cached || cachedDir != assetDir || cached->surface()->w != w || cached->surface()->h != h) {
    // The old renderer goes first, so that two sets of surfaces and textures are not held at once.
    cached.reset();
    RendererSettings s;
    s.assetDir = assetDir;
    s.sprites = sprites;
    cached = std::make_unique<OffscreenRenderer>(w, h, std::move(s));
    cachedDir = assetDir;
  }
  if (!cached->ok()) {
    std::fprintf(stderr, "kestrune: screenshot renderer: %s\n", SDL_GetError());
    return false;
  }
  cached->render(list);
  std::string why;
  if (!cached->savePng(pngPath, &why)) {
    std::fprintf(stderr, "kestrune: %s was not written: %s\n", pngPath.c_str(), why.c_str());
    return false;
  }
  return true;
}

}  // namespace kes
