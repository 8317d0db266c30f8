#include "charts/maker/maker.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "charts/maker/features.hpp"
#include "charts/maker/select.hpp"

namespace kes::maker {

const char* difficultyName(Difficulty d) {
  switch (d) {
    case Difficulty::Easy:
      return "EASY";
    case Difficulty::Hard:
      return "HARD";
    case Difficulty::Insane:
      return "INSANE";
  }
  return "EASY";
}

int lanesOf(Difficulty d) { return d == Difficulty::Easy ? 3 : d == Difficulty::Hard ? 4 : 5; }

namespace {

constexpr int kMinRate = 8000, kMaxRate = 384000;
// A song longer than this is refused: its features alone would pass the memory budget.
constexpr double kMaxSeconds = 2.0 * 3600;

MadeCharts run(Source src, int rate, const std::vector<Difficulty>& which) {
  MadeCharts out;
  out.seconds = rate > 0 ? static_cast<double>(src.frames) / rate : 0;
  for (Difficulty d : which) out.charts.push_back(MadeChart{d, {}, 0});
  if (rate < kMinRate || rate > kMaxRate) {
    out.reason = "sample rate " + std::to_string(rate) + " Hz is outside 8000 to 384000";
    return out;
  }
  if (out.seconds > kMaxSeconds) {
    out.reason = "longer than two hours";
    return out;
  }
  // Work at 16 to 32 kHz: onsets and pitches of a melody need no more.
  src.decimate = std::max(1, rate / 16000);
  src.workRate = static_cast<double>(rate) / src.decimate;
  if (src.workFrames() < static_cast<std::size_t>(src.workRate * 0.5)) {
    out.reason = "shorter than half a second";
    return out;
  }
  const Features features = analyse(src);
  const std::vector<Onset> onsets = pickOnsets(features);
  if (onsets.empty()) {
    out.reason = "nothing to hit: silence, or a sound without attacks";
    return out;
  }
  const Beats beats = trackBeats(features);
  std::vector<Candidate> candidates = placeOnGrid(onsets, beats, features);
  // A grid carried past the last sample puts no note after the song.
  for (Candidate& c : candidates) c.seconds = std::min(c.seconds, out.seconds);
  PitchProbe probe(src);
  std::vector<double> pitch(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) pitch[i] = probe.at(candidates[i].seconds);
  const EnergyCurve energy(features);
  const double clarity = attackClarity(features);
  for (MadeChart& chart : out.charts) {
    chart.tempo = beats.tempo;
    chart.notes =
        chartFor(chart.difficulty, candidates, pitch, energy, clarity, beats, out.seconds);
  }
  return out;
}

// Which of mid and side to listen to: the side only where the channels cancel (one channel
// inverted), so a stereo song is heard as its mix.
bool channelsCancel(const std::int16_t* s, std::size_t frames) {
  double mid = 0, side = 0;
  for (std::size_t i = 0; i < frames; i += 7) {
    const double l = s[2 * i], r = s[2 * i + 1];
    mid += (l + r) * (l + r);
    side += (l - r) * (l - r);
  }
  return side > 1000.0 * mid && side > 0;
}

}  // namespace

MadeCharts makeCharts(const float* mono, std::size_t frames, int rate,
                      const std::vector<Difficulty>& which) {
  Source src;
  src.mono = mono;
  src.frames = mono ? frames : 0;
  return run(src, rate, which);
}

MadeCharts makeCharts(const std::int16_t* samples, std::size_t frames, int channels, int rate,
                      const std::vector<Difficulty>& which) {
  Source src;
  src.pcm16 = samples;
  src.channels = channels == 2 ? 2 : 1;
  src.frames = samples && (channels == 1 || channels == 2) ? frames : 0;
  if (src.channels == 2 && src.frames) src.side = channelsCancel(samples, frames);
  MadeCharts out = run(src, rate, which);
  if (channels != 1 && channels != 2) out.reason = "only mono or stereo sound is charted";
  return out;
}

ChartText chartTextOf(const MadeChart& chart, double tail) {
  ChartText text;
  text.Alarm_.emplace_back();
  text.Nota_.emplace_back();
  long long last = -1;
  for (const MadeNote& n : chart.notes) {
    const auto tick = static_cast<long long>(std::llround(std::max(0.0, n.seconds) * 60.0));
    if (tick <= last) continue;  // a chord, or two notes in one tick: the first stays
    last = tick;
    text.Alarm_.push_back(sixDecimalText(tick));
    text.Nota_.push_back(sixDecimalText(std::clamp(n.lane, 1, 5)));
  }
  const auto end = std::max(last + 1, last + static_cast<long long>(std::llround(tail * 60.0)));
  text.Alarm_.push_back(sixDecimalText(std::max(0LL, end)));
  text.Nota_.push_back(sixDecimalText(6));
  return text;
}

}  // namespace kes::maker
