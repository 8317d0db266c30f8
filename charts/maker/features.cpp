#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/music/analysis/analysis.hpp"
#include "charts/maker/features.hpp"

namespace kes::maker {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;

// Band edges in Hz; the last band ends at 10 kHz or the working rate's Nyquist.
constexpr double kBandEdges[kBands + 1] = {30, 150, 600, 2500, 10000};

std::vector<float> hannWindow(int n) {
  std::vector<float> w(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) w[i] = static_cast<float>(0.5 - 0.5 * cosExact(2 * kPi * i / n));
  return w;
}

// ln(1 + x) for x >= 0, exact arithmetic only.
float log1pExact(float x) { return static_cast<float>(log2Exact(1.0 + x) * kLn2); }

// log2 by a table of the mantissa with straight lines between its points: only exact
// arithmetic on the float's own bits, so the same everywhere, and about a tenth of the series'
// cost (to 1e-5). For x >= 1 (a normal float), as the spectrum's 1 + magnitude always is.
class FastLog2 {
 public:
  FastLog2() {
    for (int i = 0; i <= kSize; ++i) table_[i] = log2Exact(1.0 + static_cast<double>(i) / kSize);
  }
  float operator()(float x) const {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);  // the browser's library has no std::bit_cast
    const int exponent = static_cast<int>(bits >> 23) - 127;
    const auto i = static_cast<int>((bits >> kFractionBits) & (kSize - 1));
    const float t = static_cast<float>(bits & ((1u << kFractionBits) - 1)) *
                    (1.0f / static_cast<float>(1u << kFractionBits));
    return static_cast<float>(exponent) + table_[i] + t * (table_[i + 1] - table_[i]);
  }

 private:
  static constexpr int kSize = 256;         // the mantissa's top 8 bits pick the point
  static constexpr int kFractionBits = 15;  // and its other 15 the way to the next
  float table_[kSize + 1];
};

constexpr double kAttackLow = 100.0, kAttackHigh = 4000.0;
// Pitch classes are read under 2 kHz, where the notes' fundamentals and strong partials are
// (measured from 1 to 4 kHz: within 0.005 of each other).
constexpr double kChromaHigh = 2000.0;

// The rise of the long window's log spectrum, each bin against itself a hop before. Only
// 4 kHz and under count, so a working rate of 16 kHz or more is halved first (each two samples
// averaged): the same window and bins for a quarter of the work.
void measureAttack(const Source& src, Features& f) {
  const int step = src.workRate >= 16000 ? 2 : 1;
  const int size = 2048 / step, hop = 512 / step;
  const double rate = src.workRate / step;
  f.attackHopSeconds = hop / rate;
  const analysis::Fft fft(size);
  const auto w = hannWindow(size);
  const FastLog2 log2f;
  // 100 Hz to 4 kHz: the notes' fundamentals and first partials, above the kick's body and
  // under the cymbals' hiss.
  const double binHz = rate / size;
  const int bottom = std::max(1, static_cast<int>(kAttackLow / binHz));
  const int top = std::min(size / 2 - 1, static_cast<int>(kAttackHigh / binHz));
  const auto n = static_cast<std::int64_t>(src.workFrames()) / step;
  const std::int64_t count = n / hop + 1;
  f.attack.assign(static_cast<std::size_t>(count), 0.0f);
  const float gamma = 100.0f / (static_cast<float>(size) / 4.0f);
  // Each bin's pitch class, from its frequency's distance to A (440 Hz) in semitones.
  const int chromaTop = std::min(top, static_cast<int>(kChromaHigh / binHz));
  std::vector<int> pitchClass(static_cast<std::size_t>(chromaTop) + 1, 0);
  for (int bin = bottom; bin <= chromaTop; ++bin) {
    const double semis = 12.0 * log2Exact(bin * binHz / 440.0);
    pitchClass[static_cast<std::size_t>(bin)] =
        ((static_cast<int>(std::floor(semis + 0.5)) % 12) + 12 + 9) % 12;
  }
  f.chroma.assign(static_cast<std::size_t>(count), {});
  const auto sample = [&](std::int64_t at) {
    if (at < 0 || at >= n) return 0.0f;
    const auto i = static_cast<std::size_t>(at * step);
    return step == 1 ? src.at(i) : 0.5f * (src.at(i) + src.at(i + 1));
  };
  std::vector<float> frame[2] = {std::vector<float>(static_cast<std::size_t>(size)),
                                 std::vector<float>(static_cast<std::size_t>(size))};
  const std::size_t bins = static_cast<std::size_t>(size) / 2 + 1;
  std::vector<float> power[2], prev(bins, 0.0f), cur(bins, 0.0f);
  double sum = 0;
  // The two frames of a transform overlap by three quarters: their span is read once.
  std::vector<float> span(static_cast<std::size_t>(size + hop));
  for (std::int64_t k0 = 0; k0 < count; k0 += 2) {
    const std::int64_t from = k0 * hop - size / 2;
    for (std::size_t i = 0; i < span.size(); ++i)
      span[i] = sample(from + static_cast<std::int64_t>(i));
    for (int h = 0; h < 2; ++h) {
      const float* in = span.data() + static_cast<std::ptrdiff_t>(h) * hop;
      for (int i = 0; i < size; ++i) frame[h][i] = w[i] * in[i];
    }
    fft.powerOfTwoReal(frame[0].data(), frame[1].data(), power[0], power[1]);
    for (int h = 0; h < 2 && k0 + h < count; ++h) {
      float rise = 0;
      for (int bin = bottom; bin <= top; ++bin) {
        cur[bin] = log2f(1.0f + gamma * std::sqrt(power[h][bin]));
        rise += std::max(0.0f, cur[bin] - prev[bin]);
      }
      f.attack[static_cast<std::size_t>(k0 + h)] = rise;
      auto& chroma = f.chroma[static_cast<std::size_t>(k0 + h)];
      for (int bin = bottom; bin <= chromaTop; ++bin)
        chroma[static_cast<std::size_t>(pitchClass[static_cast<std::size_t>(bin)])] +=
            std::sqrt(power[h][bin]);
      float norm = 0;
      for (float c : chroma) norm += c * c;
      if (norm > 1e-12f) {
        const float scale = 1.0f / std::sqrt(norm);
        for (float& c : chroma) c *= scale;
      }
      sum += rise;
      std::swap(prev, cur);
    }
  }
  if (sum > 0) {
    const double scale = static_cast<double>(count) / sum;
    for (float& v : f.attack) v = static_cast<float>(v * scale);
  }
}

}  // namespace

double log2Exact(double x) {
  int e = 0;
  double m = std::frexp(x, &e);  // exact: m in [0.5, 1)
  if (m < 0.7071067811865476) m *= 2, e -= 1;
  // ln m = 2 atanh t with t = (m - 1) / (m + 1), |t| < 0.172: the series converges fast.
  const double t = (m - 1) / (m + 1), t2 = t * t;
  double sum = 0, power = t;
  for (int k = 1; k <= 19; k += 2) {
    sum += power / k;
    power *= t2;
  }
  return e + 2 * sum / kLn2;
}

double cosExact(double x) {
  // Into [-pi, pi], then a Taylor series long enough for double precision there.
  const double turns = std::floor(x / (2 * kPi) + 0.5);
  const double r = x - turns * 2 * kPi, r2 = r * r;
  double term = 1, sum = 1;
  for (int k = 1; k <= 22; ++k) {
    term *= -r2 / ((2 * k - 1) * (2 * k));
    sum += term;
  }
  return sum;
}

float Source::at(std::size_t i) const {
  const std::size_t from = i * static_cast<std::size_t>(decimate);
  float sum = 0;
  for (int j = 0; j < decimate; ++j) {
    const std::size_t k = from + static_cast<std::size_t>(j);
    if (mono) {
      sum += mono[k];
    } else if (channels == 1) {
      sum += pcm16[k] * (1.0f / 32768.0f);
    } else {
      const float l = pcm16[k * channels] * (1.0f / 32768.0f);
      const float r = pcm16[k * channels + 1] * (1.0f / 32768.0f);
      sum += side ? 0.5f * (l - r) : 0.5f * (l + r);
    }
  }
  return sum / static_cast<float>(decimate);
}

Features analyse(const Source& src) {
  constexpr int kN = 512, kHop = 128;
  Features f;
  f.hopSeconds = kHop / src.workRate;
  const analysis::Fft fft(kN);
  const auto w = hannWindow(kN);
  const double binHz = src.workRate / kN;
  int edge[kBands + 1];
  for (int b = 0; b <= kBands; ++b)
    edge[b] = std::clamp(static_cast<int>(std::lround(kBandEdges[b] / binHz)), 1, kN / 2);
  const auto n = static_cast<std::int64_t>(src.workFrames());
  const std::int64_t count = n / kHop + 1;
  f.odf.assign(static_cast<std::size_t>(count), 0.0f);
  f.bandFlux.assign(static_cast<std::size_t>(count), {});
  f.level.assign(static_cast<std::size_t>(count), -120.0f);
  // Magnitudes normalised so that a full-scale sine reads 1 in its bin, then compressed.
  constexpr float kGamma = 100.0f / (kN / 4.0f);
  std::vector<float> frame[2] = {std::vector<float>(kN), std::vector<float>(kN)};
  std::vector<float> power[2], prev(kN / 2 + 1, 0.0f), cur(kN / 2 + 1, 0.0f);
  for (std::int64_t k0 = 0; k0 < count; k0 += 2) {
    for (int h = 0; h < 2; ++h) {
      for (int i = 0; i < kN; ++i) {
        const std::int64_t at = (k0 + h) * kHop - kN / 2 + i;
        frame[h][i] = at >= 0 && at < n ? w[i] * src.at(static_cast<std::size_t>(at)) : 0.0f;
      }
    }
    fft.powerOfTwoReal(frame[0].data(), frame[1].data(), power[0], power[1]);
    for (int h = 0; h < 2 && k0 + h < count; ++h) {
      const auto k = static_cast<std::size_t>(k0 + h);
      double energy = 0;
      for (int bin = edge[0]; bin <= edge[kBands]; ++bin) {
        energy += power[h][bin];
        cur[bin] = log1pExact(kGamma * std::sqrt(power[h][bin]));
      }
      for (int b = 0; b < kBands; ++b) {
        float sum = 0;
        for (int bin = edge[b]; bin < std::max(edge[b] + 1, edge[b + 1]); ++bin) {
          const float before =
              std::max({prev[bin], prev[std::max(0, bin - 1)], prev[std::min(kN / 2, bin + 1)]});
          sum += std::max(0.0f, cur[bin] - before);
        }
        f.bandFlux[k][b] = sum / static_cast<float>(std::max(1, edge[b + 1] - edge[b]));
      }
      // A full-scale sine's frame sums to about (N/4)^2 * 1.5.
      const double ref = (kN / 4.0) * (kN / 4.0) * 1.5;
      f.level[k] = energy > 0
                       ? static_cast<float>(10.0 * log2Exact(energy / ref) / 3.3219280948873623)
                       : -120.0f;
      std::swap(prev, cur);
    }
  }
  // Each band over its own mean, so a quiet band's attacks count as much as a loud one's; a
  // floor from all bands keeps a band of only noise from being blown up.
  double mean[kBands] = {}, all = 0;
  for (const auto& bf : f.bandFlux) {
    for (int b = 0; b < kBands; ++b) mean[b] += bf[b];
  }
  for (int b = 0; b < kBands; ++b) {
    mean[b] /= static_cast<double>(std::max<std::int64_t>(1, count));
    all += mean[b] / kBands;
  }
  // The lows (kick and bass, under 150 Hz) count a fifth: a kick under every stroke of a riff
  // would otherwise make the onsets of a drum part the charts do not follow (weighted from 1 to
  // 0.2 on the five-fret songs: +0.02 to +0.03 on HARD and INSANE, tuned and held out alike).
  // They still count: a song of bass and kick alone has its onsets.
  constexpr float kWeight[kBands] = {0.2f, 1.0f, 1.2f, 0.7f};
  double odfSum = 0;
  for (std::size_t k = 0; k < f.odf.size(); ++k) {
    float v = 0;
    for (int b = 0; b < kBands; ++b) {
      const float x = static_cast<float>(f.bandFlux[k][b] / (mean[b] + 0.25 * all + 1e-9));
      f.bandFlux[k][b] = x;
      v += kWeight[b] * x;
    }
    f.odf[k] = v;
    odfSum += v;
  }
  const double odfMean = odfSum / static_cast<double>(std::max<std::size_t>(1, f.odf.size()));
  if (odfMean > 0) {
    for (float& v : f.odf) v = static_cast<float>(v / odfMean);
  }
  measureAttack(src, f);
  return f;
}

std::vector<Onset> pickOnsets(const Features& f) {
  const auto count = static_cast<std::int64_t>(f.odf.size());
  std::vector<Onset> out;
  if (count < 3) return out;
  // The loudest frames set what counts as sound: 50 dB under them is silence.
  std::vector<float> levels(f.level);
  const std::size_t p95 = levels.size() * 95 / 100;
  std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(p95), levels.end());
  const float loud = levels[p95];
  if (loud < -70.0f) return out;  // silence
  std::vector<double> prefix(f.odf.size() + 1, 0.0);
  for (std::size_t i = 0; i < f.odf.size(); ++i) prefix[i + 1] = prefix[i] + f.odf[i];
  // A peak: the largest within +-3 frames (17 ms, the first of equals), above 1.15 times the
  // mean of the 170 ms before and 60 ms after it plus a share of the song's mean (1).
  constexpr int kPeak = 3, kBefore = 30, kAfter = 10;
  const auto minGap = static_cast<std::int64_t>(std::llround(0.03 / f.hopSeconds));
  for (std::int64_t k = 1; k + 1 < count; ++k) {
    const float v = f.odf[static_cast<std::size_t>(k)];
    bool peak = true;
    for (std::int64_t j = std::max<std::int64_t>(0, k - kPeak);
         j <= std::min(count - 1, k + kPeak) && peak; ++j) {
      const float g = f.odf[static_cast<std::size_t>(j)];
      if (g > v || (g == v && j < k)) peak = false;
    }
    if (!peak) continue;
    const std::int64_t a = std::max<std::int64_t>(0, k - kBefore);
    const std::int64_t b = std::min(count, k + kAfter + 1);
    const double local = (prefix[b] - prefix[a]) / static_cast<double>(b - a);
    if (v < 1.15 * local + 0.35) continue;
    if (f.level[static_cast<std::size_t>(k)] < loud - 50.0f) continue;
    Onset o;
    o.frame = k;
    o.seconds = static_cast<double>(k) * f.hopSeconds;
    o.strength = static_cast<float>(v / (local + 0.35));
    o.band = 0;
    for (int band = 1; band < kBands; ++band) {
      if (f.bandFlux[static_cast<std::size_t>(k)][band] >
          f.bandFlux[static_cast<std::size_t>(k)][o.band])
        o.band = band;
    }
    if (!out.empty() && k - out.back().frame < minGap) {
      if (o.strength > out.back().strength) out.back() = o;
      continue;
    }
    out.push_back(o);
  }
  return out;
}

PitchProbe::PitchProbe(const Source& src)
    : src_(src), fft_(kN), window_(hannWindow(kN)), frame_(kN) {}

double PitchProbe::at(double seconds) {
  const auto start = static_cast<std::int64_t>((seconds + 0.01) * src_.workRate);
  const auto n = static_cast<std::int64_t>(src_.workFrames());
  for (int i = 0; i < kN; ++i) {
    const std::int64_t at = start + i;
    frame_[i] = at >= 0 && at < n ? window_[i] * src_.at(static_cast<std::size_t>(at)) : 0.0f;
  }
  fft_.powerOfReal(frame_.data(), power_);
  const std::vector<float>& power = power_;
  const double binHz = src_.workRate / kN;
  const int lo = std::max(2, static_cast<int>(100 / binHz));
  const int hi = std::min(kN / 2 - 2, static_cast<int>(2000 / binHz));
  if (hi < lo) return 0;
  int best = lo;
  for (int b = lo + 1; b <= hi; ++b) {
    if (power[b] > power[best]) best = b;
  }
  if (power[best] <= 1e-6f) return 0;
  // Between bins by the parabola through the log powers of the peak and its neighbours.
  const double l = log2Exact(power[best - 1] + 1e-12), c = log2Exact(power[best] + 1e-12),
               r = log2Exact(power[best + 1] + 1e-12);
  const double d = l - 2 * c + r;
  const double offset = d < 0 ? std::clamp(0.5 * (l - r) / d, -0.5, 0.5) : 0.0;
  return log2Exact((best + offset) * binHz);
}

}  // namespace kes::maker
