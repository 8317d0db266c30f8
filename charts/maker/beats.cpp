#include <algorithm>
#include <cmath>

#include "charts/maker/features.hpp"

namespace kes::maker {

namespace {

// The tempo's period in frames: the lag whose autocorrelation, with its double and half and
// weighted towards 120 BPM (an octave either side counts half), is the largest.
double beatPeriod(const std::vector<float>& odf, double hopSeconds) {
  const auto n = static_cast<std::int64_t>(odf.size());
  const auto minLag = static_cast<std::int64_t>(60.0 / 240.0 / hopSeconds);
  const auto maxLag = static_cast<std::int64_t>(60.0 / 50.0 / hopSeconds) + 1;
  if (n < 4 * maxLag / 3 || minLag < 1) return 0;
  std::vector<double> acf(static_cast<std::size_t>(2 * maxLag + 2), 0.0);
  for (std::int64_t lag = 1; lag < static_cast<std::int64_t>(acf.size()) && lag < n; ++lag) {
    double s = 0;
    for (std::int64_t i = lag; i < n; ++i)
      s +=
          (odf[static_cast<std::size_t>(i)] - 1.0) * (odf[static_cast<std::size_t>(i - lag)] - 1.0);
    acf[static_cast<std::size_t>(lag)] = s / static_cast<double>(n - lag);
  }
  double best = 0;
  std::int64_t bestLag = 0;
  for (std::int64_t lag = minLag; lag <= maxLag; ++lag) {
    const auto at = [&](std::int64_t l) {
      return l < static_cast<std::int64_t>(acf.size())
                 ? std::max(0.0, acf[static_cast<std::size_t>(l)])
                 : 0.0;
    };
    const double octaves = log2Exact(60.0 / (static_cast<double>(lag) * hopSeconds) / 120.0);
    const double weight = 1.0 / (1.0 + octaves * octaves);
    const double score = weight * (at(lag) + 0.5 * at(2 * lag) + 0.25 * at(lag / 2));
    if (score > best) best = score, bestLag = lag;
  }
  if (bestLag == 0) return 0;
  // Between lags by the parabola through the neighbours.
  const double l = acf[static_cast<std::size_t>(bestLag - 1)];
  const double c = acf[static_cast<std::size_t>(bestLag)];
  const double r = acf[static_cast<std::size_t>(bestLag + 1)];
  const double d = l - 2 * c + r;
  return static_cast<double>(bestLag) + (d < 0 ? std::clamp(0.5 * (l - r) / d, -0.5, 0.5) : 0.0);
}

}  // namespace

Beats trackBeats(const Features& f) {
  Beats out;
  const double period = beatPeriod(f.odf, f.hopSeconds);
  if (period <= 0) return out;
  const auto n = static_cast<std::int64_t>(f.odf.size());
  // score[t]: the best sum over beat sequences ending at t of the onset function, less a cost
  // for every step that strays from the period (tightness as in the beat-tracking literature).
  constexpr double kTightness = 100.0;
  const auto lo = static_cast<std::int64_t>(period * 0.6);
  const auto hi = static_cast<std::int64_t>(period * 1.6) + 1;
  std::vector<double> score(static_cast<std::size_t>(n), 0.0);
  std::vector<std::int64_t> back(static_cast<std::size_t>(n), -1);
  std::vector<double> penalty(static_cast<std::size_t>(hi + 1), 0.0);
  for (std::int64_t gap = std::max<std::int64_t>(1, lo); gap <= hi; ++gap) {
    const double o = log2Exact(static_cast<double>(gap) / period) * 0.6931471805599453;
    penalty[static_cast<std::size_t>(gap)] = kTightness * o * o;
  }
  for (std::int64_t t = 0; t < n; ++t) {
    double best = 0;
    std::int64_t from = -1;
    for (std::int64_t gap = std::max<std::int64_t>(1, lo); gap <= hi && gap <= t; ++gap) {
      const double s =
          score[static_cast<std::size_t>(t - gap)] - penalty[static_cast<std::size_t>(gap)];
      if (from < 0 || s > best) best = s, from = t - gap;
    }
    const double v = f.odf[static_cast<std::size_t>(t)] - 1.0;
    if (from >= 0 && best > 0) {
      score[static_cast<std::size_t>(t)] = v + best;
      back[static_cast<std::size_t>(t)] = from;
    } else {
      score[static_cast<std::size_t>(t)] = v;
    }
  }
  // The end: the best score in the last period; then back along the links.
  std::int64_t end = n - 1;
  for (std::int64_t t = std::max<std::int64_t>(0, n - hi); t < n; ++t) {
    if (score[static_cast<std::size_t>(t)] > score[static_cast<std::size_t>(end)]) end = t;
  }
  std::vector<std::int64_t> frames;
  for (std::int64_t t = end; t >= 0; t = back[static_cast<std::size_t>(t)]) frames.push_back(t);
  std::reverse(frames.begin(), frames.end());
  if (frames.size() < 4) return out;
  for (std::int64_t k : frames) out.times.push_back(static_cast<double>(k) * f.hopSeconds);
  std::vector<double> gaps;
  for (std::size_t i = 1; i < out.times.size(); ++i)
    gaps.push_back(out.times[i] - out.times[i - 1]);
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2),
                   gaps.end());
  out.tempo = 60.0 / gaps[gaps.size() / 2];
  return out;
}

}  // namespace kes::maker
