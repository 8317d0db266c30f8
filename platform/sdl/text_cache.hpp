#pragma once
// Pictures of texts, put together from a glyph atlas and kept while they are in use. A run
// of copies of one text (an outlined text: a ring of copies in the outline colour, then the
// text on top) becomes one picture, so drawing it is one copy on the screen, not fifteen.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/draw.hpp"
#include "platform/sdl/fonts.hpp"
#include "platform/sdl/sdl_owners.hpp"

namespace kes {

class TextCache {
 public:
  explicit TextCache(SDL_Renderer* r) : r_(r) {}
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  struct Copy {
    int dx = 0, dy = 0;  // from the last copy's anchor, whole pixels
    Color color;
  };
  struct Picture {
    TexturePtr tex;
    int width = 0, height = 0;
    double originX = 0, originY = 0;  // the last copy's anchor inside the picture
    std::uint64_t lastUse = 0;
  };
  // The text at the given (positive) scales, one copy per entry, later copies on top.
  const Picture* get(const GlyphAtlas& atlas, int fontId, const std::string& text, double xscale,
                     double yscale, HAlign h, VAlign v, const std::vector<Copy>& copies);
  // Forgets pictures that have not been drawn for a while.
  void endFrame();
  std::size_t size() const { return pictures_.size(); }

 private:
  SDL_Renderer* r_;
  std::unordered_map<std::string, Picture> pictures_;
  std::uint64_t frame_ = 0;
};

}  // namespace kes
