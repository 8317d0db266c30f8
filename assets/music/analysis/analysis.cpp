/*
 * Measures one-channel 16-bit sound: level, spectrum, onsets and pitch content. The spectral
 * functions window their frames with hann() and pass them to an Fft, whose plan owns the kissfft
 * configuration and the working buffers. spectralFlux() yields a curve, onsets() picks its peaks,
 * and shareHeard() compares such peaks with expected times; chroma() results can go to
 * correlation(). The transform methods are const but write to the plan's buffers, so one Fft must
 * not run on two threads at once.
 */
#include "assets/music/analysis/analysis.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include <ebur128.h>
#include <kiss_fft.h>

namespace kes::analysis {

namespace {

constexpr double kPi = 3.14159265358979323846;

float sampleOf(const Pcm& p, std::size_t i) { return p.samples[i] * (1.0f / 32768.0f); }

std::vector<float> hann(int n) {
  std::vector<float> w(static_cast<std::size_t>(n));
  // Divides by n, not n - 1, so two windows half a frame apart add up to 1 and overlapped frames
  // weigh the samples evenly.
  for (int i = 0; i < n; ++i) w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * i / n));
  return w;
}

}  // namespace

struct Fft::Plan {
  explicit Plan(int n) : cfg(kiss_fft_alloc(n, 0, nullptr, nullptr)), in(n), out(n) {
    if (!cfg) throw std::bad_alloc();
  }
  ~Plan() { kiss_fft_free(cfg); }
  // A copy would free cfg a second time.
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
  void run() { kiss_fft(cfg, in.data(), out.data()); }
  kiss_fft_cfg cfg;
  std::vector<kiss_fft_cpx> in, out;
};

// The loop below adds the lowest set bit until one bit is left: 600 becomes 608, 640, 768 and then
// 1024. The minimum of 2 keeps zero and negative sizes out of it. Callers must supply frames of
// the rounded size, not of the size they asked for.
Fft::Fft(int size) : n_(std::max(2, size)) {
  while (n_ & (n_ - 1)) n_ += n_ & -n_;  // up to a power of two, as callers expect
  plan_ = std::make_unique<Plan>(n_);
}
// Defined here because unique_ptr needs the complete Plan to delete it.
Fft::~Fft() = default;
Fft::Fft(Fft&&) noexcept = default;
Fft& Fft::operator=(Fft&&) noexcept = default;

void Fft::transform(std::vector<std::complex<float>>& a) const {
  a.resize(static_cast<std::size_t>(n_));
  Plan& p = *plan_;
  for (int i = 0; i < n_; ++i) p.in[i] = {a[i].real(), a[i].imag()};
  p.run();
  for (int i = 0; i < n_; ++i) a[i] = {p.out[i].r, p.out[i].i};
}

void Fft::powerOfReal(const float* frame, std::vector<float>& power) const {
  Plan& p = *plan_;
  for (int i = 0; i < n_; ++i) p.in[i] = {frame[i], 0.0f};
  p.run();
  power.resize(static_cast<std::size_t>(n_) / 2 + 1);
  for (int i = 0; i <= n_ / 2; ++i) power[i] = p.out[i].r * p.out[i].r + p.out[i].i * p.out[i].i;
}

void Fft::powerOfTwoReal(const float* a, const float* b, std::vector<float>& powerA,
                         std::vector<float>& powerB) const {
  // One complex transform of a + ib: the spectra of a and b are its even and odd parts.
  Plan& p = *plan_;
  for (int i = 0; i < n_; ++i) p.in[i] = {a[i], b[i]};
  p.run();
  powerA.resize(static_cast<std::size_t>(n_) / 2 + 1);
  powerB.resize(static_cast<std::size_t>(n_) / 2 + 1);
  for (int k = 0; k <= n_ / 2; ++k) {
    const kiss_fft_cpx& z = p.out[k];
    // The modulo pairs bin 0 with itself. If the samples of a sum to 3 and those of b to 4, z and
    // w are both 3 + 4i there, and the powers come out as 9 and 16.
    const kiss_fft_cpx& w = p.out[(n_ - k) % n_];
    // a's bin is (z + conj w) / 2, b's is (z - conj w) / 2i.
    const float ar = 0.5f * (z.r + w.r), ai = 0.5f * (z.i - w.i);
    const float br = 0.5f * (z.i + w.i), bi = 0.5f * (w.r - z.r);
    powerA[k] = ar * ar + ai * ai;
    powerB[k] = br * br + bi * bi;
  }
}

double loudnessLufs(const Pcm& pcm) {
  constexpr double kFloor = -70.0;
  if (pcm.sampleRate <= 0 || pcm.samples.empty()) return kFloor;
  // One channel, integrated loudness (the gates of R128), by libebur128.
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> st(
      ebur128_init(1, static_cast<unsigned long>(pcm.sampleRate), EBUR128_MODE_I),
      [](ebur128_state* s) { ebur128_destroy(&s); });
  if (!st) return kFloor;
  if (ebur128_add_frames_short(st.get(), pcm.samples.data(), pcm.samples.size()) != EBUR128_SUCCESS)
    return kFloor;
  double lufs = kFloor;
  // libebur128 reports minus infinity when no block passes the gates, as for silence; the finite
  // check turns that into the floor.
  if (ebur128_loudness_global(st.get(), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
    return kFloor;
  return std::max(kFloor, lufs);
}

double peakDbfs(const Pcm& pcm) {
  int peak = 0;
  // Widening to int first lets -32768 keep its full magnitude, which then reads as 0 dBFS.
  for (auto v : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak ? 20.0 * std::log10(peak / 32768.0) : -std::numeric_limits<double>::infinity();
}

double dcDbfs(const Pcm& pcm) {
  if (pcm.samples.empty()) return -std::numeric_limits<double>::infinity();
  double sum = 0;
  for (auto v : pcm.samples) sum += v;
  const double mean = std::fabs(sum / static_cast<double>(pcm.frames())) / 32768.0;
  return mean > 0 ? 20.0 * std::log10(mean) : -std::numeric_limits<double>::infinity();
}

double energyShareAbove(const Pcm& pcm, double hz) {
  constexpr int kN = 2048;
  const Fft fft(kN);
  const auto w = hann(kN);
  std::vector<float> frame(kN), power;
  std::vector<double> total(kN / 2 + 1, 0.0);
  // Frames overlap by half and the last ones are filled up with zeros, so the end of the sound
  // counts too.
  for (std::size_t start = 0; start < pcm.frames(); start += kN / 2) {
    for (int i = 0; i < kN; ++i) {
      const std::size_t at = start + static_cast<std::size_t>(i);
      frame[i] = at < pcm.frames() ? w[i] * sampleOf(pcm, at) : 0.0f;
    }
    fft.powerOfReal(frame.data(), power);
    for (int b = 0; b <= kN / 2; ++b) total[b] += power[b];
  }
  double all = 0, above = 0;
  // Bin 0 is left out of both sums, which keeps the DC term out of the share.
  for (int b = 1; b <= kN / 2; ++b) {
    all += total[b];
    if (b * pcm.sampleRate / static_cast<double>(kN) > hz) above += total[b];
  }
  return all > 0 ? above / all : 0.0;
}

double tailLevel(const Pcm& pcm, std::size_t frames) {
  if (pcm.frames() == 0) return 0;
  // Without this cap the unsigned subtraction in the loop would wrap for a sound shorter than
  // `frames`.
  frames = std::min(frames, pcm.frames());
  double whole = 0, tail = 0;
  for (std::size_t i = 0; i < pcm.frames(); ++i) {
    const double a = std::abs(static_cast<int>(pcm.samples[i]));
    whole += a;
    if (i >= pcm.frames() - frames) tail += a;
  }
  whole /= static_cast<double>(pcm.frames());
  tail /= static_cast<double>(frames);
  return whole > 0 ? tail / whole : 0.0;
}

std::vector<float> spectralFlux(const Pcm& pcm) {
  constexpr int kN = 512, kHop = kFluxHop;
  // Compression of magnitudes normalised so that a full-scale sine reads 1 in its bin.
  constexpr float kGamma = 100.0f / (kN / 4.0f);
  const Fft fft(kN);
  const auto w = hann(kN);
  const double binHz = pcm.sampleRate / static_cast<double>(kN);
  // At 44100 Hz a bin is 86.1 Hz wide, so the band is bins 4 to 139.
  const int lo = static_cast<int>(std::ceil(300.0 / binHz));
  const int hi = std::min(kN / 2, static_cast<int>(12000.0 / binHz));
  const std::int64_t frames = static_cast<std::int64_t>(pcm.frames());
  const std::int64_t count = frames / kHop + 1;
  std::vector<float> flux(static_cast<std::size_t>(count), 0.0f);
  std::vector<float> frames2[2] = {std::vector<float>(kN), std::vector<float>(kN)};
  std::vector<float> power[2], prev(kN / 2 + 1, 0.0f), logMag(kN / 2 + 1, 0.0f);
  // Frame k is centred on sample k * hop; frames go through the FFT two at a time.
  for (std::int64_t k0 = 0; k0 < count; k0 += 2) {
    for (int h = 0; h < 2; ++h) {
      for (int i = 0; i < kN; ++i) {
        const std::int64_t at = (k0 + h) * kHop - kN / 2 + i;
        frames2[h][i] =
            at >= 0 && at < frames ? w[i] * sampleOf(pcm, static_cast<std::size_t>(at)) : 0;
      }
    }
    fft.powerOfTwoReal(frames2[0].data(), frames2[1].data(), power[0], power[1]);
    // With an odd count the second frame of the last pair is transformed but not used.
    for (int h = 0; h < 2 && k0 + h < count; ++h) {
      float f = 0;
      for (int b = lo; b <= hi; ++b) {
        logMag[b] = std::log1p(kGamma * std::sqrt(power[h][b]));
        // Only rises count, so a note dying away adds nothing.
        f += std::max(0.0f, logMag[b] - prev[b]);
      }
      flux[k0 + h] = f;
      // This frame becomes the reference for the next. prev starts as zeros, so flux[0] holds the
      // whole first spectrum and not a change; onsets() therefore starts at frame 1.
      std::swap(prev, logMag);
    }
  }
  return flux;
}

std::vector<std::int64_t> onsets(const Pcm& pcm) {
  constexpr int kHop = kFluxHop;
  const std::vector<float> flux = spectralFlux(pcm);
  const std::int64_t count = static_cast<std::int64_t>(flux.size());
  double mean = 0;
  for (float f : flux) mean += f;
  mean /= std::max<std::int64_t>(1, count);
  // A peak: the largest within +-2 frames (6 ms), above the mean of +-16 frames (46 ms) by a
  // share of the whole track's mean flux, and above the ripple a steady low tone leaves.
  constexpr int kPeak = 2, kLocal = 16;
  constexpr float kFloor = 1.0f;
  std::vector<double> prefix(flux.size() + 1, 0.0);
  for (std::size_t i = 0; i < flux.size(); ++i) prefix[i + 1] = prefix[i] + flux[i];
  std::vector<std::int64_t> out;
  for (std::int64_t k = 1; k < count; ++k) {
    const float f = flux[k];
    bool isPeak = true;
    const std::int64_t from = std::max<std::int64_t>(0, k - kPeak);
    const std::int64_t to = std::min(count - 1, k + kPeak);
    for (std::int64_t j = from; j <= to; ++j) {
      // Of equal neighbours the first is the peak.
      const float g = flux[static_cast<std::size_t>(j)];
      if (g > f || (g == f && j < k)) isPeak = false;
    }
    if (!isPeak) continue;
    const std::int64_t a = std::max<std::int64_t>(0, k - kLocal);
    const std::int64_t b = std::min(count, k + kLocal + 1);
    const double local = (prefix[b] - prefix[a]) / static_cast<double>(b - a);
    // With a track mean of 4 and a local mean of 6, a peak has to exceed 7. The positions come out
    // in rising order, which the binary search in shareHeard() relies on.
    if (f > local + 0.25 * mean && f > kFloor) out.push_back(k * kHop);
  }
  return out;
}

double shareHeard(const std::vector<std::int64_t>& onsets, const std::vector<std::int64_t>& due,
                  std::int64_t tolerance) {
  if (due.empty()) return 1.0;
  std::size_t heard = 0;
  for (std::int64_t t : due) {
    // Finds the first onset that is not too early. With a tolerance of 100, a due time of 1000 and
    // onsets at 880 and 1024, the search from 900 lands on 1024, which is within 1100. One onset
    // can serve several due times.
    auto it = std::lower_bound(onsets.begin(), onsets.end(), t - tolerance);
    if (it != onsets.end() && *it <= t + tolerance) ++heard;
  }
  return static_cast<double>(heard) / static_cast<double>(due.size());
}

Chroma chroma(const Pcm& pcm) {
  constexpr int kN = 8192;
  const Fft fft(kN);
  const auto w = hann(kN);
  const double binHz = pcm.sampleRate / static_cast<double>(kN);
  std::vector<int> classOf(kN / 2 + 1, -1);
  for (int b = 1; b <= kN / 2; ++b) {
    const double f = b * binHz;
    if (f < 100.0 || f > 2000.0) continue;
    // Rounds to the nearest MIDI note: 440 Hz gives 69, and 69 % 12 is class 9.
    const long midi = std::lround(69.0 + 12.0 * std::log2(f / 440.0));
    classOf[b] = static_cast<int>(((midi % 12) + 12) % 12);
  }
  Chroma c{};
  std::vector<float> a(kN), b(kN), pa, pb;
  // Frames overlap by half; each transform takes a frame and the next one.
  for (std::size_t start = 0; start + kN <= pcm.frames(); start += kN) {
    // When no full second frame is left, b is zero and adds nothing. A sound under 8192 samples
    // never enters the loop and yields twelve zeros.
    const bool second = start + kN / 2 + kN <= pcm.frames();
    for (int i = 0; i < kN; ++i) {
      a[i] = w[i] * sampleOf(pcm, start + i);
      b[i] = second ? w[i] * sampleOf(pcm, start + kN / 2 + i) : 0.0f;
    }
    fft.powerOfTwoReal(a.data(), b.data(), pa, pb);
    for (int k = 1; k <= kN / 2; ++k) {
      if (classOf[k] >= 0) c[classOf[k]] += pa[k] + pb[k];
    }
  }
  double total = 0;
  for (double v : c) total += v;
  if (total > 0) {
    for (double& v : c) v /= total;
  }
  return c;
}

double correlation(const Chroma& a, const Chroma& b) {
  double ma = 0, mb = 0;
  for (int i = 0; i < 12; ++i) ma += a[i] / 12, mb += b[i] / 12;
  double sab = 0, saa = 0, sbb = 0;
  for (int i = 0; i < 12; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  // A flat or all-zero vector has no spread, so the result is 0 instead of a division by zero.
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

}  // namespace kes::analysis
