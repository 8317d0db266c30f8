#include "charts/generator.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "charts/melody.hpp"

namespace kes {

namespace {

// splitmix64: a small deterministic generator, so a recipe always gives the same chart.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

// Two notes closer than this (ticks) on one lane are too quick to play.
constexpr long kQuickRepeat = 12;
// How far a lane may drift from where its pitch belongs before it turns back.
constexpr int kDrift = 2;

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  Rng r{a * 0x100000001B3ull ^ b};
  return r.next();
}

int tierOf(SectionKind k) {
  switch (k) {
    case SectionKind::Intro:
      return 0;
    case SectionKind::Break:
      return 0;
    case SectionKind::Verse:
      return 1;
    case SectionKind::Bridge:
      return 1;
    case SectionKind::Outro:
      return 1;
    case SectionKind::Build:
      return 2;
    case SectionKind::Chorus:
      return 3;
  }
  return 1;
}

struct Note {
  long tick;
  int lane;
  bool grace;
  int degree;  // of the tune, from the song's tonic
};

class Fitter {
 public:
  Fitter(const LevelSong& s, std::vector<std::string>& log) : s_(s), log_(log) {}

  // The notes of the composed tune are the chart's first draft.
  void rhythm() {
    for (const MelodyNote& m : composeMelody(s_)) {
      cells_.insert(m.cell);
      degreeOf_[m.cell] = m.degree;
    }
    cells_.insert(s_.firstCell);
    cells_.insert(s_.lastCell);
    const int perBar = s_.cellsPerBar();
    // Grace notes lead into each section's first downbeat and every fourth bar of a chorus.
    long start = 0;
    for (const Section& sec : s_.sections) {
      for (int j = 0; j < sec.bars; j += (sec.kind == SectionKind::Chorus ? 4 : sec.bars)) {
        const long cell = (start + j) * perBar;
        if (cell > s_.firstCell + 2 && cell < s_.lastCell) graceHosts_.insert(cell);
      }
      start += sec.bars;
    }
    for (long h : graceHosts_) cells_.insert(h);
    // The cells just before a grace host stay empty, so the grace has room.
    for (long h : graceHosts_) {
      for (long c = h - 1; c > h - 3; --c) {
        if (s_.tickOfCell(h) - s_.graceTicks - s_.tickOfCell(c) <= s_.graceTicks) cells_.erase(c);
      }
    }
  }

  std::vector<long> ticks() const {
    std::vector<long> t;
    for (long c : cells_) {
      const long tick = s_.tickOfCell(c);
      if (graceHosts_.count(c)) t.push_back(tick - s_.graceTicks);
      t.push_back(tick);
    }
    return t;
  }

  int notes() const { return static_cast<int>(cells_.size() + graceHosts_.size()); }

  double median() const {
    auto t = ticks();
    std::vector<long> g;
    for (std::size_t i = 1; i < t.size(); ++i) g.push_back(t[i] - t[i - 1]);
    std::sort(g.begin(), g.end());
    const std::size_t m = g.size() / 2;
    return g.size() % 2 ? g[m] : (g[m - 1] + g[m]) / 2.0;
  }

  // Gap classes against the target median: counts below and above.
  void classes(long& below, long& above) const {
    const auto t = ticks();
    below = above = 0;
    for (std::size_t i = 1; i < t.size(); ++i) {
      const long g = t[i] - t[i - 1];
      if (g < s_.medianGap) ++below;
      if (g > s_.medianGap) ++above;
    }
  }

  int tierAtCell(long c) const { return tierOf(s_.kindAtBar(c / s_.cellsPerBar())); }

  bool removable(long c) const {
    return c != s_.firstCell && c != s_.lastCell && !graceHosts_.count(c);
  }
  bool addable(long c) const {
    if (c <= s_.firstCell || c >= s_.lastCell || cells_.count(c)) return false;
    auto next = cells_.upper_bound(c);
    if (next != cells_.end() && graceHosts_.count(*next)) {
      if (s_.tickOfCell(*next) - s_.graceTicks - s_.tickOfCell(c) <= s_.graceTicks) return false;
    }
    return true;
  }

  // Removes the note whose removal best serves `wantMerged` (the gap it leaves, in cells),
  // preferring quiet sections; ties broken by a hash so edits spread over the song.
  bool removeOne(int wantMerged, int step) {
    long best = -1;
    std::uint64_t bestKey = ~0ull;
    for (auto it = std::next(cells_.begin()); it != cells_.end(); ++it) {
      auto nx = std::next(it);
      if (nx == cells_.end() || !removable(*it)) continue;
      const long merged = *nx - *std::prev(it);
      if (wantMerged > 0 && merged != wantMerged) continue;
      const std::uint64_t key =
          (static_cast<std::uint64_t>(tierAtCell(*it)) << 60) |
          (static_cast<std::uint64_t>(std::abs(merged - 2L * s_.unitCells)) << 52) |
          (mix(*it, step) >> 12);
      if (key < bestKey) bestKey = key, best = *it;
    }
    if (best < 0) return false;
    cells_.erase(best);
    return true;
  }

  // Adds a note `offset` cells after a note whose next note lies at least `minGap` cells
  // later, preferring busy sections.
  bool addOne(int minGap, int offset, int step) {
    long best = -1;
    std::uint64_t bestKey = ~0ull;
    for (auto it = cells_.begin(); std::next(it) != cells_.end(); ++it) {
      const long gap = *std::next(it) - *it;
      if (gap < minGap) continue;
      const long c = *it + offset;
      if (!addable(c)) continue;
      const std::uint64_t key = (static_cast<std::uint64_t>(3 - tierAtCell(c)) << 60) |
                                (static_cast<std::uint64_t>(gap == 2L * offset ? 0 : 1) << 59) |
                                (mix(c, step) >> 12);
      if (key < bestKey) bestKey = key, best = c;
    }
    if (best < 0) return false;
    cells_.insert(best);
    return true;
  }

  void fit() {
    while (!fitSome(kFitSteps)) {
    }
  }

  // Up to `edits` more of the fitting's edits; true once the fitting is over.
  bool fitSome(int edits) {
    const int target = s_.entries - 1;
    const int u = s_.unitCells;
    for (const int until = std::min(kFitSteps, step_ + edits); step_ < until; ++step_) {
      const int step = step_;
      const int n = notes();
      const bool medianFixed = s_.medianGap > 0;
      long below = 0, above = 0;
      if (medianFixed) classes(below, above);
      const long limit = (n - 1) / 2 - 1;  // gaps = n - 1
      const bool medianOk = !medianFixed || median() == s_.medianGap;
      if (n == target && medianOk) return finished();
      bool done = false;
      if (n > target) {
        // Merging two short gaps into one unit gap lowers the count and the short gaps.
        if (u == 2) done = removeOne(u, step);
        if (!done && (!medianFixed || above <= limit)) done = removeOne(0, step);
        if (!done) done = removeOne(0, step);
      } else if (n < target) {
        // Splitting a long gap into unit gaps raises the count and the unit gaps.
        done = addOne(2 * u, u, step) || addOne(u + 1, u, step) || addOne(2, 1, step);
      } else {
        // Right count, wrong median: trade a short pair for a split long gap.
        if (below > limit || above > limit) {
          done = (u == 2 ? removeOne(u, step) : removeOne(2, step)) && addOne(2 * u, u, step);
        } else {
          done = removeOne(0, step) && addOne(2 * u, u, step);
        }
      }
      if (!done) {
        log_.push_back("fitting stopped: no edit left");
        return finished();
      }
      ++edits_;
    }
    return step_ >= kFitSteps || finished_;
  }

  // The notes in time order with their degrees: notes the fitting added are passing tones
  // between their neighbours (or a step above a repeated one); a grace note is a step above
  // the note it leads into. Lanes are set later.
  std::vector<Note> tune() const {
    std::vector<Note> out;
    for (auto it = cells_.begin(); it != cells_.end(); ++it) {
      const long c = *it;
      int degree;
      if (auto d = degreeOf_.find(c); d != degreeOf_.end()) {
        degree = d->second;
      } else {
        const int before = out.empty() ? 0 : out.back().degree;
        int after = before;
        for (auto nx = std::next(it); nx != cells_.end(); ++nx) {
          if (auto d2 = degreeOf_.find(*nx); d2 != degreeOf_.end()) {
            after = d2->second;
            break;
          }
        }
        degree = (before + after) / 2;
        if (degree == before) degree = after > before ? before + 1 : before - 1;
        if (degree == before) degree = before + 1;
      }
      const long tick = s_.tickOfCell(c);
      if (graceHosts_.count(c)) out.push_back({tick - s_.graceTicks, 0, true, degree + 1});
      out.push_back({tick, 0, false, degree});
    }
    return out;
  }

  int edits() const { return edits_; }

 private:
  static constexpr int kFitSteps = 20000;
  bool finished() {
    finished_ = true;
    step_ = kFitSteps;
    return true;
  }
  const LevelSong& s_;
  std::vector<std::string>& log_;
  std::set<long> cells_;
  std::set<long> graceHosts_;
  std::map<long, int> degreeOf_;
  int edits_ = 0;
  int step_ = 0;
  bool finished_ = false;
};

int sign(int v) { return (v > 0) - (v < 0); }

// The lane counts a chart aims at: the level's own, or a bell over the five lanes.
std::array<int, 5> laneTargets(const LevelSong& s, int notes) {
  if (s.codes[0] > 0) return s.codes;
  static constexpr double kShare[5] = {0.14, 0.22, 0.28, 0.22, 0.14};
  std::array<int, 5> t{};
  int sum = 0;
  for (int i = 0; i < 5; ++i) sum += t[i] = static_cast<int>(kShare[i] * notes);
  t[2] += notes - sum;
  return t;
}

// Lanes follow the tune: higher notes to the right. Each note has an anchor, the lane its
// pitch holds among all the song's notes (the lowest notes fill lane 1 up to its count, and so
// on); the lane moves from the last one in the direction the tune moves, towards the anchor,
// by at most three lanes, and never stays on a lane for a quick repeat.
void contourLanesFrom(std::vector<Note>& notes, const std::array<int, 5>& target) {
  const std::size_t n = notes.size();
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return notes[a].degree < notes[b].degree; });
  std::vector<int> anchor(n, 3);
  std::size_t k = 0;
  for (int lane = 1; lane <= 5; ++lane) {
    for (int c = 0; c < target[lane - 1] && k < n; ++c) anchor[order[k++]] = lane;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (i == 0) {
      notes[i].lane = anchor[i];
      continue;
    }
    const int prev = notes[i - 1].lane;
    const int dir = sign(notes[i].degree - notes[i - 1].degree);
    const bool quick = notes[i].tick - notes[i - 1].tick < kQuickRepeat;
    int lane;
    // Against the tune only at the edges, or where the lane has drifted kDrift lanes away from
    // where the note's pitch belongs.
    if (dir > 0) {
      lane = prev == 5 ? 5 : std::clamp(anchor[i], prev + 1, std::min(5, prev + 3));
      if (lane == 5 && prev == 5 && quick) lane = 4;
      if (lane - anchor[i] >= kDrift) lane = prev - 1;
    } else if (dir < 0) {
      lane = prev == 1 ? 1 : std::clamp(anchor[i], std::max(1, prev - 3), prev - 1);
      if (lane == 1 && prev == 1 && quick) lane = 2;
      if (anchor[i] - lane >= kDrift) lane = prev + 1;
    } else {
      lane = !quick ? prev : anchor[i] > prev || prev == 1 ? prev + 1 : prev - 1;
    }
    notes[i].lane = lane;
  }
}

// The contour drifts from the anchors: the anchors' counts are corrected a few times so that
// the lanes' counts come out near their targets.
void contourLanes(std::vector<Note>& notes, const std::array<int, 5>& target) {
  std::array<int, 5> aim = target;
  std::vector<Note> best = notes;
  long bestMiss = -1;
  for (int round = 0; round < 40; ++round) {
    contourLanesFrom(notes, aim);
    int count[5] = {0, 0, 0, 0, 0};
    for (const Note& n : notes) ++count[n.lane - 1];
    long miss = 0;
    for (int l = 0; l < 5; ++l) miss += std::abs(count[l] - target[l]);
    if (bestMiss < 0 || miss < bestMiss) bestMiss = miss, best = notes;
    if (miss == 0) break;
    int sum = 0;
    for (int l = 0; l < 5; ++l) sum += aim[l] = std::max(0, aim[l] + (target[l] - count[l]) / 2);
    aim[2] += static_cast<int>(notes.size()) - sum;
  }
  notes = best;
}

// Moves single notes one lane at a time until the code counts meet their targets, keeping
// every step between neighbours at three lanes or less, never repeating a lane quickly, and
// (while it can) keeping each step in the direction the tune moves.
void fitCodes(std::vector<Note>& notes, const std::array<int, 5>& target,
              std::vector<std::string>& log) {
  int moved = 0, against = 0;
  long relaxTicks = 1L << 30;
  bool contour = true;
  for (int guard = 0; guard < 200000; ++guard) {
    int count[5] = {0, 0, 0, 0, 0};
    for (const Note& n : notes) ++count[n.lane - 1];
    int from = -1;
    for (int c = 0; c < 5 && from < 0; ++c) {
      if (count[c] > target[c]) from = c;
    }
    if (from < 0) break;
    int to = -1, bestD = 99;
    for (int c = 0; c < 5; ++c) {
      if (count[c] < target[c] && std::abs(c - from) < bestD) bestD = std::abs(c - from), to = c;
    }
    if (to < 0) break;
    const int dir = to > from ? 1 : -1;
    // Walk the surplus one lane at a time towards the deficit; where the next lane is blocked
    // for every note, make room further along the way first.
    bool done = false;
    const std::size_t n = notes.size();
    for (int src = from + 1; src != to + 1 && !done; src += dir) {
      const int dst = src + dir;
      const std::size_t startAt = static_cast<std::size_t>(mix(guard, 77) % n);
      for (std::size_t k = 0; k < n && !done; ++k) {
        const std::size_t i = (startAt + k * 7919) % n;
        if (notes[i].lane != src) continue;
        const int before = i > 0 ? notes[i - 1].lane : 0;
        const int after = i + 1 < n ? notes[i + 1].lane : 0;
        // A repeated lane is fine after a long enough pause (from the second pass on).
        const bool longBefore = i == 0 || notes[i].tick - notes[i - 1].tick >= relaxTicks;
        const bool longAfter = i + 1 >= n || notes[i + 1].tick - notes[i].tick >= relaxTicks;
        if ((dst == before && !longBefore) || (dst == after && !longAfter)) continue;
        if (before && std::abs(dst - before) > 3) continue;
        if (after && std::abs(dst - after) > 3) continue;
        const bool keeps =
            (!before || sign(dst - before) == sign(notes[i].degree - notes[i - 1].degree)) &&
            (!after || sign(after - dst) == sign(notes[i + 1].degree - notes[i].degree));
        const bool kept =
            (!before || sign(src - before) == sign(notes[i].degree - notes[i - 1].degree)) &&
            (!after || sign(after - src) == sign(notes[i + 1].degree - notes[i].degree));
        if (contour && kept && !keeps) continue;
        notes[i].lane = dst;
        against += kept && !keeps;
        done = true;
      }
    }
    // Still blocked: move a note together with the quick neighbour that sits on its new lane,
    // the neighbour one lane further along.
    for (int src = from + 1;
         !done && src + dir >= 1 && src + dir <= 5 && src + 2 * dir >= 1 && src + 2 * dir <= 5;) {
      const int dst = src + dir;
      for (std::size_t i = 0; i < n && !done; ++i) {
        if (notes[i].lane != src) continue;
        for (std::size_t j : {i - 1, i + 1}) {
          if (j >= n || notes[j].lane != dst) continue;
          notes[i].lane = dst;
          notes[j].lane = dst + dir;
          const std::size_t lo = std::min(i, j), hi = std::max(i, j);
          bool ok = true;
          for (std::size_t a = lo == 0 ? 0 : lo - 1; a + 1 < n && a <= hi; ++a) {
            const int jump = std::abs(notes[a + 1].lane - notes[a].lane);
            if (jump > 3 || (jump == 0 && notes[a + 1].tick - notes[a].tick < kQuickRepeat))
              ok = false;
          }
          if (ok) {
            done = true;
            ++against;
            break;
          }
          notes[i].lane = src;
          notes[j].lane = dst;
        }
      }
      break;
    }
    if (!done && contour) {
      contour = false;
      continue;
    }
    if (!done && relaxTicks > kQuickRepeat) {
      relaxTicks = relaxTicks > 48 ? 48 : relaxTicks - 12;
      continue;
    }
    if (!done) {
      std::ostringstream c;
      for (int l = 0; l < 5; ++l) c << " " << count[l] << "/" << target[l];
      log.push_back("lane fitting stopped:" + c.str());
      return;
    }
    contour = true;
    ++moved;
  }
  log.push_back("lanes moved to meet the code counts: " + std::to_string(moved) +
                ", against the tune: " + std::to_string(against));
}

}  // namespace

namespace {

// The composed tune fitted to the song's figures: the notes in time order, lanes not set yet.
std::vector<Note> fittedTune(const LevelSong& song, std::vector<std::string>& log) {
  Fitter f(song, log);
  f.rhythm();
  log.push_back("tune notes: " + std::to_string(f.notes()));
  f.fit();
  log.push_back("fitting edits: " + std::to_string(f.edits()));
  return f.tune();
}

}  // namespace

namespace {

GeneratedTune tuneOf(const LevelSong& song, const std::vector<Note>& notes) {
  GeneratedTune out;
  for (const Note& n : notes) {
    out.ticks.push_back(n.tick);
    out.pitches.push_back(degreeMidi(song, n.degree));
  }
  return out;
}

struct KeptTunes {
  std::mutex lock;
  std::array<std::unique_ptr<const GeneratedTune>, 10> tunes;
};
KeptTunes& keptTunes() {
  static KeptTunes k;
  return k;
}
const GeneratedTune* keptTune(int level) {
  KeptTunes& k = keptTunes();
  const std::lock_guard<std::mutex> g(k.lock);
  return k.tunes[static_cast<std::size_t>(level - 1)].get();
}
const GeneratedTune& keepTune(int level, GeneratedTune tune) {
  KeptTunes& k = keptTunes();
  const std::lock_guard<std::mutex> g(k.lock);
  auto& t = k.tunes[static_cast<std::size_t>(level - 1)];
  if (!t) t = std::make_unique<const GeneratedTune>(std::move(tune));
  return *t;
}

}  // namespace

GeneratedTune generateTune(const LevelSong& song) {
  std::vector<std::string> log;
  return tuneOf(song, fittedTune(song, log));
}

const GeneratedTune* levelTune(int level) {
  const LevelSong* song = levelSong(level);
  if (!song) return nullptr;
  if (const GeneratedTune* t = keptTune(level)) return t;
  return &keepTune(level, generateTune(*song));
}

struct LevelTuneSteps::Fitting {
  std::vector<std::string> log;
  Fitter fitter;
  bool drafted = false;  // the first step lays the tune's notes down, the fitting comes after
  explicit Fitting(const LevelSong& s) : fitter(s, log) {}
};

LevelTuneSteps::LevelTuneSteps(int level) : level_(level) {
  const LevelSong* song = levelSong(level);
  if (song && !keptTune(level)) fitting_ = std::make_unique<Fitting>(*song);
}

LevelTuneSteps::~LevelTuneSteps() = default;

bool LevelTuneSteps::step(int edits) {
  if (!fitting_) return true;
  if (!fitting_->drafted) {
    fitting_->fitter.rhythm();
    fitting_->drafted = true;
    return false;
  }
  if (!fitting_->fitter.fitSome(edits)) return false;
  keepTune(level_, tuneOf(*levelSong(level_), fitting_->fitter.tune()));
  fitting_.reset();
  return true;
}

GeneratedChart generateChart(const LevelSong& song) {
  GeneratedChart out;
  auto notes = fittedTune(song, out.log);
  const auto target = laneTargets(song, static_cast<int>(notes.size()));
  contourLanes(notes, target);
  fitCodes(notes, target, out.log);
  out.chart.Alarm_.emplace_back();
  out.chart.Nota_.emplace_back();
  for (const Note& n : notes) {
    out.chart.Alarm_.push_back(sixDecimalText(n.tick));
    out.chart.Nota_.push_back(sixDecimalText(n.lane));
    out.pitches.push_back(degreeMidi(song, n.degree));
  }
  out.chart.Alarm_.push_back(sixDecimalText(song.endMarker));
  out.chart.Nota_.push_back(sixDecimalText(6));
  return out;
}

}  // namespace kes
