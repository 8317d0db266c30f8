#pragma once
// A tiny compositor for looking at the art: sprites placed on a screen-sized picture the
// way the game places them (origin, scales, tint, opacity), with bilinear sampling.
#include <string>
#include <string_view>

#include "assets/art.hpp"
#include "platform/sprite.hpp"

namespace kes::arttool {

struct Tint {
  float r = 1, g = 1, b = 1;
};

class Screen {
 public:
  Screen(int w, int h);
  void fill(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // Negative scales mirror; both negative is the half turn of the play view.
  void draw(const SpriteInfo& s, const Image& strip, int frame, double x, double y, double sx,
            double sy, Tint tint = {}, double alpha = 1);
  // Words in the art's own letterforms, for mock labels.
  void text(std::string_view s, double cx, double cy, double cap, Tint colour);
  const Image& image() const { return img_; }

 private:
  Image img_;
};

Tint tintOf(int r, int g, int b);

}  // namespace kes::arttool
