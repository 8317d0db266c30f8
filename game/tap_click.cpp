#include "game/tap_click.hpp"

#include <cmath>
#include <numbers>

#include "assets/sounds.hpp"

namespace kes {

namespace {

Pcm makeClicks() {
  Pcm p;
  const int beat = static_cast<int>(std::lround(kTapBeatSeconds * p.sampleRate));
  p.samples.assign(static_cast<std::size_t>(beat) * (kTapClickBeats + 1), 0);
  // A short, bright tick: a 1.5 kHz tone that rises in half a millisecond and dies in about
  // 40 ms, so its onset is sharp and nothing of it blurs into the next beat.
  const int attack = p.sampleRate / 2000, length = p.sampleRate / 25;
  for (int b = 1; b <= kTapClickBeats; ++b) {
    const std::size_t at = static_cast<std::size_t>(b) * static_cast<std::size_t>(beat);
    for (int i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / p.sampleRate;
      const double env = std::min(1.0, static_cast<double>(i) / attack) * std::exp(-t / 0.008);
      const double v = 0.5 * env * std::sin(2 * std::numbers::pi * 1500 * t);
      p.samples[at + static_cast<std::size_t>(i)] =
          static_cast<std::int16_t>(std::lround(v * 32767));
    }
  }
  return p;
}

}  // namespace

std::shared_ptr<const Pcm> tapClickSound() {
  static const std::shared_ptr<const Pcm> clicks = std::make_shared<const Pcm>(makeClicks());
  return clicks;
}

double tapClickSeconds() {
  return static_cast<double>(std::lround(kTapBeatSeconds * kSampleRate)) * (kTapClickBeats + 1) /
         kSampleRate;
}

double gameSoundSeconds(int index) {
  return index == kTapClickSound ? tapClickSeconds() : soundDurationSeconds(index);
}

std::string gameSoundName(int index) {
  return index == kTapClickSound ? "tap_click" : soundName(index);
}

}  // namespace kes
