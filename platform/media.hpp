#pragma once
// Plain media values the backends and the game pass each other: sound samples and pictures.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/sprite.hpp"

namespace kes {

inline constexpr int kSampleRate = 44100;

// Mono 16-bit samples: a four-minute track stays near 20 MB in memory.
struct Pcm {
  int sampleRate = kSampleRate;
  std::vector<std::int16_t> samples;
  std::size_t frames() const { return samples.size(); }
  double seconds() const { return static_cast<double>(frames()) / sampleRate; }
};

// Straight (non-premultiplied) RGBA, 8 bits per channel, row-major, top row first.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// Where a sprite's pixels come from (the game's art recipes, or a test's own pictures): the
// sprite's frames side by side.
using SpriteSource = std::function<Image(const SpriteInfo&)>;
// One frame of a sprite alone (the same pixels as that frame of the strip).
using SpriteFrameSource = std::function<Image(const SpriteInfo&, int frame)>;

}  // namespace kes
