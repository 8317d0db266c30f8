#pragma once
// Plain media values the backends and the game pass each other: sound samples and pictures.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sprite.hpp"

namespace kes {

inline constexpr int kSampleRate = 44100;

// Reads a stream's samples in order from any frame. One per voice, used by one thread at a
// time; its stream outlives it. Seeking and reading never allocate.
class PcmReader {
 public:
  virtual ~PcmReader() = default;
  // The next read starts at `frame` (clamped to the sound). Cheap: the work is in the read.
  virtual void seek(std::int64_t frame) = 0;
  // Up to `frames` samples from the position on, fewer only at the end; how many it read.
  virtual int read(std::int16_t* out, int frames) = 0;
};

// A long sound made as it is played from a small state, instead of held whole.
class PcmStream {
 public:
  virtual ~PcmStream() = default;
  virtual std::int64_t frames() const = 0;
  // What it holds in memory.
  virtual std::size_t bytes() const = 0;
  // A reader at frame 0. Allocates: make it before handing it to the audio thread.
  virtual std::unique_ptr<PcmReader> reader() const = 0;
};

// Mono 16-bit samples, held whole (a four-minute track would be near 20 MB) or made as they
// play by `stream` (then `samples` is empty).
struct Pcm {
  int sampleRate = kSampleRate;
  std::vector<std::int16_t> samples;
  std::shared_ptr<const PcmStream> stream;
  std::size_t frames() const {
    return stream ? static_cast<std::size_t>(stream->frames()) : samples.size();
  }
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
