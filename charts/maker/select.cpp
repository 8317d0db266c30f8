#include "charts/maker/select.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>

namespace kes::maker {

namespace {

// The onset function's peak comes this late after the attack that makes it (measured on
// synthesised clicks and drums: the frame that first holds the attack is centred before it).
constexpr double kOnsetLag = 0.0;

struct Rules {
  double notesPerSecond;  // at the song's loudest; a quiet part asks for down to 35 % of it
  double share;           // of INSANE's notes around each moment, at most
  double minGap;          // between any two notes, seconds
  double chordBeats;      // beats from one chord to the next at least (0: no chords)
  double wall;            // the share of that density a wall of sound keeps
  double wallBeats;       // a wall of sound's shortest gap, in beats
};

// Densities from the built-in charts (3.7 to 12.5 notes a second; the sparsest levels near
// 4, their median 5.7): INSANE takes every note that stands out, up to the densest; HARD and
// EASY keep the most salient of them, a share of INSANE's around each moment, and never more
// than a middling and an easy level's density. A wall of sound is charted by its riff: EASY
// without sixteenths (0.4 of a beat), HARD and INSANE without the strokes between them (0.2 and
// 0.15 of a beat: a drummer's thirty-seconds, a tremolo), as people chart such songs.
Rules rulesOf(Difficulty d) {
  switch (d) {
    case Difficulty::Easy:
      return {5.5, 0.7, 0.12, 0, 0.5, 0.4};
    case Difficulty::Hard:
      return {9.0, 0.9, 0.08, 1.9, 0.6, 0.2};
    case Difficulty::Insane:
      return {13.0, 1.0, 0.05, 0.9, 0.7, 0.15};
  }
  return {5.5, 0.7, 0.12, 0, 0.5, 0.4};
}

// A note stands out when its onset is this many times the onset function's local mean (or 63 %
// of the song's upper quartile, if lower); a song with too few such notes (under one a second)
// takes its strongest ones instead. Low enough that the long window's ranking, not this
// floor, decides among the middling onsets of a dense mix.
constexpr double kStrengthFloor = 2.25, kFloorShare = 0.63;

// A finger needs this long to hit one lane again; and no lane takes more than kMaxRun notes
// in a row.
constexpr double kFingerGap = 0.13;
constexpr int kMaxRun = 3;

// The long window's median rise against its mean: in a wall of sound (the five-fret metal
// songs) the spectrum rises as much at any moment as on average (0.8 to 1.0); where the
// attacks stand clear (the built-in levels: 0.25 to 0.67; a sparse song near 0) it is still
// between them.
constexpr float kWallMedian = 1.0f, kClearMedian = 0.6f;

// A note under a held chord: its pitch classes change by less than this across it (1 minus
// the cosine of the two) and its rise is under the song's mean (1). Chosen on the `muldjord`
// songs among 0.02 to 0.1 and 0.7 to 1.5 (0.03 to 0.1 and 1 within 0.003 there).
constexpr float kHeldChange = 0.05f, kHeldRise = 1.0f;

// The pitch classes of the long window's frames [a, b], summed and of unit length.
std::array<float, 12> chromaOver(const Features& f, std::int64_t a, std::int64_t b) {
  std::array<float, 12> sum{};
  const auto last = static_cast<std::int64_t>(f.chroma.size()) - 1;
  for (std::int64_t j = std::max<std::int64_t>(0, a); j <= std::min(last, b); ++j) {
    for (std::size_t c = 0; c < sum.size(); ++c) sum[c] += f.chroma[static_cast<std::size_t>(j)][c];
  }
  float norm = 0;
  for (float c : sum) norm += c * c;
  if (norm > 1e-12f) {
    const float scale = 1.0f / std::sqrt(norm);
    for (float& c : sum) c *= scale;
  }
  return sum;
}

// How far the pitch classes after frame k differ from those before it: the frames two and
// three hops either side (about 46 to 70 ms at 44.1 kHz), clear of the attack's own noise.
// 1 where either side is silent: a note out of silence brings all its pitches.
float pitchChange(const Features& f, std::int64_t k) {
  if (f.chroma.empty()) return 1.0f;
  const auto before = chromaOver(f, k - 3, k - 2), after = chromaOver(f, k + 2, k + 3);
  float dot = 0;
  for (std::size_t c = 0; c < before.size(); ++c) dot += before[c] * after[c];
  return std::clamp(1.0f - dot, 0.0f, 1.0f);
}

}  // namespace

std::vector<Candidate> placeOnGrid(const std::vector<Onset>& onsets, const Beats& beats,
                                   const Features& f) {
  std::vector<Candidate> out;
  out.reserve(onsets.size());
  const auto& b = beats.times;
  struct Point {
    double fraction;
    GridPlace place;
  };
  static constexpr Point kPoints[] = {{0, kOnBeat},      {1, kOnBeat},      {0.5, kHalf},
                                      {1.0 / 3, kThird}, {2.0 / 3, kThird}, {0.25, kQuarter},
                                      {0.75, kQuarter},  {1.0 / 6, kSixth}, {5.0 / 6, kSixth}};
  std::vector<double> snapped(onsets.size());
  std::vector<GridPlace> place(onsets.size(), kOffGrid);
  for (std::size_t i = 0; i < onsets.size(); ++i) {
    const double t = onsets[i].seconds - kOnsetLag;
    snapped[i] = t;
    if (b.size() < 4) continue;
    // The beat interval holding t; before the first beat or after the last, the first or
    // last interval carried on.
    auto it = std::upper_bound(b.begin(), b.end(), t);
    std::size_t k = it == b.begin() ? 0 : static_cast<std::size_t>(it - b.begin()) - 1;
    k = std::min(k, b.size() - 2);
    const double len = b[k + 1] - b[k];
    const double start = b[k] + std::floor((t - b[k]) / len) * len;
    const double tolerance = std::min(0.025, 0.07 * len);
    // The coarsest place within the tolerance wins (kPoints are coarsest first).
    for (const Point& p : kPoints) {
      const double at = start + p.fraction * len;
      if (std::fabs(at - t) <= tolerance) {
        snapped[i] = at;
        place[i] = p.place;
        break;
      }
    }
  }
  // The grid holds only where most onsets around agree with it.
  constexpr std::ptrdiff_t kAround = 8;
  const auto n = static_cast<std::ptrdiff_t>(onsets.size());
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    int on = 0, all = 0;
    for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(0, i - kAround);
         j <= std::min(n - 1, i + kAround); ++j, ++all)
      on += place[static_cast<std::size_t>(j)] != kOffGrid;
    const auto& o = onsets[static_cast<std::size_t>(i)];
    Candidate c;
    const bool grid = 2 * on >= all;
    c.seconds = grid ? snapped[static_cast<std::size_t>(i)] : o.seconds - kOnsetLag;
    c.place = grid ? place[static_cast<std::size_t>(i)] : kOffGrid;
    c.strength = o.strength;
    c.band = o.band;
    const auto& flux = f.bandFlux[static_cast<std::size_t>(o.frame)];
    c.accent = o.band == 0 && std::max(flux[1], flux[2]) >= 2.0f;
    // The long window's rise within a hop of where the note will be: how much of a note starts
    // there.
    float rise = 0;
    c.change = 1.0f;
    if (!f.attack.empty()) {
      const auto k = static_cast<std::int64_t>(std::llround(c.seconds / f.attackHopSeconds));
      c.change = pitchChange(f, k);
      const auto last = static_cast<std::int64_t>(f.attack.size()) - 1;
      for (std::int64_t j = std::max<std::int64_t>(0, k - 1); j <= std::min(last, k + 1); ++j)
        rise = std::max(rise, f.attack[static_cast<std::size_t>(j)]);
    }
    // Where a note sits on the grid ranks nothing: people chart off-beat riffs as readily.
    c.salience = static_cast<double>(rise);
    if (c.seconds < 0) c.seconds = 0;
    // Two onsets snapped to one place are one note: the stronger.
    if (!out.empty() && c.seconds - out.back().seconds < 0.02) {
      if (c.salience > out.back().salience) out.back() = c;
      continue;
    }
    out.push_back(c);
  }
  // Under a held chord the drums go on: an onset that brings no new pitch and rises less than
  // the song's mean is none of the notes (unless nothing else is left).
  std::vector<Candidate> notes;
  notes.reserve(out.size());
  for (const Candidate& c : out) {
    if (c.change >= kHeldChange || c.salience >= kHeldRise) notes.push_back(c);
  }
  return notes.empty() ? out : notes;
}

EnergyCurve::EnergyCurve(const Features& f) : hopSeconds_(f.hopSeconds * 16) {
  constexpr std::size_t kStep = 16, kHalfSpan = 260;  // 16 frames a value, +-1.5 s
  std::vector<double> prefix(f.level.size() + 1, 0.0);
  for (std::size_t i = 0; i < f.level.size(); ++i) prefix[i + 1] = prefix[i] + f.level[i];
  for (std::size_t i = 0; i < f.level.size(); i += kStep) {
    const std::size_t a = i > kHalfSpan ? i - kHalfSpan : 0;
    const std::size_t b = std::min(f.level.size(), i + kHalfSpan + 1);
    value_.push_back(static_cast<float>((prefix[b] - prefix[a]) / static_cast<double>(b - a)));
  }
  if (value_.empty()) return;
  std::vector<float> sorted(value_);
  std::sort(sorted.begin(), sorted.end());
  const float loud = sorted[sorted.size() * 9 / 10];
  for (float& v : value_) v = std::clamp((v - (loud - 18.0f)) / 18.0f, 0.0f, 1.0f);
}

double attackClarity(const Features& f) {
  if (f.attack.empty()) return 1.0;
  std::vector<float> a(f.attack);
  const auto middle = a.begin() + static_cast<std::ptrdiff_t>(a.size() / 2);
  std::nth_element(a.begin(), middle, a.end());
  return std::clamp((kWallMedian - *middle) / (kWallMedian - kClearMedian), 0.0f, 1.0f);
}

double EnergyCurve::at(double seconds) const {
  if (value_.empty()) return 1.0;
  const auto i = static_cast<std::size_t>(std::max(0.0, seconds / hopSeconds_ + 0.5));
  return value_[std::min(i, value_.size() - 1)];
}

std::vector<MadeNote> chartFor(Difficulty d, const std::vector<Candidate>& candidates,
                               const std::vector<double>& pitch, const EnergyCurve& energy,
                               double clarity, const Beats& beats, double duration) {
  const Rules rules = rulesOf(d);
  const double clear = std::clamp(clarity, 0.0, 1.0);
  const double keep = rules.wall + (1 - rules.wall) * clear;
  // The shortest gap grows towards the wall's share of a beat as the clarity falls: people's
  // Easy charts of such songs have hardly any sixteenths, their Hard and Expert charts hardly
  // any notes closer than a sixteenth.
  double minGap = rules.minGap;
  if (beats.tempo > 0)
    minGap =
        std::max(minGap, minGap + (rules.wallBeats * 60.0 / beats.tempo - minGap) * (1 - clear));
  const int lanes = lanesOf(d);
  // By salience, the earlier of equals first: the order is total, so no platform breaks a
  // tie another way.
  std::vector<std::size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return candidates[a].salience > candidates[b].salience;
  });
  constexpr double kSpan = 1.0;  // density is counted over +-1 s
  // The notes that stand out: INSANE's pool, which HARD and EASY thin.
  std::vector<double> strengths;
  strengths.reserve(candidates.size());
  for (const Candidate& c : candidates) strengths.push_back(c.strength);
  std::sort(strengths.begin(), strengths.end(), std::greater<>());
  // A dense, loud mix (distorted guitars) stands out less: there the floor is a share of the
  // song's own strong onsets.
  double floor = strengths.empty()
                     ? kStrengthFloor
                     : std::min(kStrengthFloor, kFloorShare * strengths[strengths.size() / 4]);
  const auto atLeast = static_cast<std::size_t>(std::max(1.0, duration));
  if (!strengths.empty() && (strengths.size() < atLeast || strengths[atLeast - 1] < floor))
    floor = std::min(floor, strengths[std::min(atLeast, strengths.size()) - 1]);
  std::vector<double> pool;
  for (const Candidate& c : candidates) {
    if (c.strength >= floor) pool.push_back(c.seconds);
  }
  std::set<double> taken;
  std::vector<std::size_t> chosen;
  for (std::size_t i : order) {
    const Candidate& c = candidates[i];
    if (c.strength < floor) continue;
    const double t = c.seconds;
    auto next = taken.lower_bound(t);
    if (next != taken.end() && *next - t < minGap) continue;
    if (next != taken.begin() && t - *std::prev(next) < minGap) continue;
    const auto inPool = std::upper_bound(pool.begin(), pool.end(), t + kSpan) -
                        std::lower_bound(pool.begin(), pool.end(), t - kSpan);
    const double allowed =
        std::min(keep * rules.notesPerSecond * (0.35 + 0.65 * energy.at(t)) * 2 * kSpan,
                 std::max(1.0, keep * rules.share * static_cast<double>(inPool)));
    int near = 0;
    for (auto it = taken.lower_bound(t - kSpan); it != taken.end() && *it <= t + kSpan; ++it)
      ++near;
    if (near + 1 > allowed) continue;
    taken.insert(t);
    chosen.push_back(i);
  }
  std::sort(chosen.begin(), chosen.end());
  // Lanes from pitch: the song's pitches of these notes cut into equal shares, low to the
  // left, so a phrase that comes back comes back on the same lanes.
  // In whole semitones, so a note played again reads the same however it was mixed.
  const auto semitone = [](double log2Hz) { return log2Hz > 0 ? std::round(12 * log2Hz) : 0.0; };
  std::vector<double> p;
  for (std::size_t i : chosen) {
    if (pitch[i] > 0) p.push_back(semitone(pitch[i]));
  }
  std::sort(p.begin(), p.end());
  std::vector<double> cut;
  for (int l = 1; l < lanes && !p.empty(); ++l)
    cut.push_back(p[p.size() * static_cast<std::size_t>(l) / static_cast<std::size_t>(lanes)]);
  std::vector<MadeNote> notes;
  double lastPitch = p.empty() ? 0 : p[p.size() / 2];
  // The lane read last (of a chord, the rightmost, as the chart lists it) and its run.
  int prevLane = 0, run = 0;
  double prevTime = -1e9;
  const double beat = beats.tempo > 0 ? 60.0 / beats.tempo : 0.5;
  double lastChord = -1e9;
  std::vector<double> laneFree(static_cast<std::size_t>(lanes) + 1, -1e9);
  const auto free = [&](int lane, double t) {
    return t - laneFree[static_cast<std::size_t>(lane)] >= kFingerGap;
  };
  for (std::size_t i : chosen) {
    const Candidate& c = candidates[i];
    const double here = pitch[i] > 0 ? semitone(pitch[i]) : lastPitch;
    int want = 1;
    for (double x : cut) want += here > x;
    const int dir = here >= lastPitch ? 1 : -1;
    // The lane nearest the pitch's own that a finger can take now, the contour's way first.
    const bool mustMove = prevLane && (run >= kMaxRun || c.seconds - prevTime < kFingerGap);
    int lane = want;
    for (int d = 0; d <= 2 * lanes; ++d) {
      const int l = want + (d % 2 ? dir : -dir) * ((d + 1) / 2);
      if (l < 1 || l > lanes || !free(l, c.seconds) || (mustMove && l == prevLane)) continue;
      lane = l;
      break;
    }
    const int laneBefore = prevLane, runBefore = run;
    run = lane == prevLane ? run + 1 : 1;
    prevLane = lane;
    prevTime = c.seconds;
    notes.push_back({c.seconds, lane});
    laneFree[static_cast<std::size_t>(lane)] = c.seconds;
    lastPitch = here;
    // A chord: an accent on the beat, not too often, two lanes away.
    if (rules.chordBeats > 0 && c.place == kOnBeat && c.accent &&
        c.seconds - lastChord > rules.chordBeats * beat) {
      const int other = lane + 2 <= lanes ? lane + 2 : lane - 2;
      // Listed before its note (left of it), the other lane must not lengthen a run either.
      const bool runs = other < lane && other == laneBefore && runBefore >= kMaxRun;
      if (other >= 1 && free(other, c.seconds) && !runs) {
        notes.push_back({c.seconds, other});
        laneFree[static_cast<std::size_t>(other)] = c.seconds;
        lastChord = c.seconds;
        prevLane = std::max(lane, other);
        run = 1;
      }
    }
  }
  std::sort(notes.begin(), notes.end(), [](const MadeNote& a, const MadeNote& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.lane < b.lane;
  });
  return notes;
}

}  // namespace kes::maker
