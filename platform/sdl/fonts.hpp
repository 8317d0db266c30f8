#pragma once
// Fonts: where the two font files are, and a glyph atlas per font. Every glyph is rendered
// once, at the base size, into one atlas; strings are put together glyph by glyph from it
// (see text_cache.hpp), so the many copies of an outlined text cost little.
#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw.hpp"
#include "platform/sdl/sdl_owners.hpp"

namespace kes {

// Point size at which glyphs are rendered; the game's text scales (0.4 to 0.9) assume it.
inline constexpr int kFontBaseSize = 85;

// The font file for a font: `wanted` if it names a readable file, otherwise a font file in
// assetDir named after the font ("Down_Hill.ttf" / ".otf"), otherwise the system copies of
// League Spartan (Down_Hill) or DejaVu Sans (Default), found in a fixed list of places or
// by asking fontconfig. Empty when none is found.
std::string findFontFile(Font font, const std::string& wanted, const std::string& assetDir);

// The code points of a UTF-8 string (bad bytes read as '?').
std::vector<char32_t> decodeUtf8(std::string_view s);

class GlyphAtlas {
 public:
  struct Glyph {
    SDL_Rect src{};   // in the atlas; its top is the line's top
    int advance = 0;  // pen advance at the base size
    bool present = false;
  };
  explicit GlyphAtlas(const std::string& fontFile, int size = kFontBaseSize);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  bool ok() const { return surface_ != nullptr; }
  // White glyphs with their coverage in alpha (ARGB8888).
  SDL_Surface* surface() const { return surface_.get(); }
  const Glyph& glyph(char32_t c) const;  // unknown code points draw as '?'
  int kerning(char32_t a, char32_t b) const;
  int lineHeight() const { return lineHeight_; }
  // Width of one line at the base size.
  int lineWidth(const std::vector<char32_t>& line) const;

 private:
  static constexpr char32_t kFirst = 32, kLast = 255;
  FontPtr font_;
  SurfacePtr surface_;
  std::array<Glyph, kLast - kFirst + 1> glyphs_{};
  int lineHeight_ = 0;
};

}  // namespace kes
