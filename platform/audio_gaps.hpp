#pragma once
// Gaps in a recording of the game's output: runs of digital silence inside the music, where a
// sound card that ran dry played nothing. The game's music never holds a run of exact zeros
// that long between its first and last sound (its reverb and limiter keep a floor of noise), so
// each run is a crackle a player would hear.
#include <cstdint>
#include <span>
#include <vector>

namespace kes {

struct AudioGaps {
  std::int64_t count = 0;
  std::int64_t frames = 0;  // silent frames in all
  struct Gap {
    std::int64_t first = 0, frames = 0;
  };
  std::vector<Gap> where;  // the first kWhere gaps, in order: what a reader of a figure looks at
  static constexpr std::size_t kWhere = 50;
};

// Interleaved 16-bit samples of `channels` channels; a gap is at least `minFrames` frames in
// which every channel is 0, between the first and the last frame that is not.
AudioGaps findAudioGaps(std::span<const std::int16_t> samples, int channels, int minFrames);

}  // namespace kes
