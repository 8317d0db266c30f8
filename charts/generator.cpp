#include "charts/generator.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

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

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  Rng r{a * 0x100000001B3ull ^ b};
  return r.next();
}

using Bank = std::vector<std::vector<const char*>>;  // by tier 0-3

// Rhythm patterns, one bar each ('x' = note), by density tier.
const Bank kEighths16 = {
    {"x.......x.......", "x...x...x...x...", "x.....x.x.......", "x...x...x.x.x..."},
    {"x.x.x...x.x.x...", "x...x.x.x...x.x.", "x.x...x.x.x...x.", "x..x..x.x...x...",
     "x.x.x.x.x...x..."},
    {"x.x.x.x.x.x.x.x.", "x.x.x.x.x.xxx.x.", "x..x..x.x.x.x.x.", "x.x.xxx.x.x.x..."},
    {"x.x.xxx.x.x.xxx.", "xxx.x.x.xxx.x.x.", "x.xxx.x.x.xxx.x.", "x.x.x.x.xxxxx.x.",
     "x.x.xxx.xxx.x.x."},
};
const Bank kSixteenths16 = {
    {"x...x...x...x...", "x.x.x.x.x.x.x.x.", "x..x..x.x..x..x."},
    {"x.x.xxx.x.x.xxx.", "xx.xx.x.xx.xx.x.", "x.xxx.xxx.x.x.x."},
    {"xxx.xxx.xxx.xxx.", "xx.xxx.xxx.xxxx.", "xxxx.xx.xxxx.xx."},
    {"xxxxxxxxxxxxxxxx", "xxxxxxx.xxxxxxx.", "xx.xxxxxxx.xxxxx"},
};
const Bank kSixEight = {
    {"x..x..", "x.....", "x.xx.."},
    {"x.xx.x", "xx.x..", "x.xxx.", "x..xxx"},
    {"xxx.xx", "xx.xxx", "x.xxxx"},
    {"xxxxxx", "xxxxx.", "xxx.xx"},
};
const Bank kTwelveEight = {
    {"x..x..x..x..", "x.....x.....", "x..x..x.xx.."},
    {"x.xx.xx.xx.x", "x.xx.xx.x..x", "xx.x.xxx.x.x"},
    {"xxx.xxx.xxx.", "x.xxxxx.xxxx", "xx.xx.xxxxx."},
    {"xxxxxxxxxxxx", "xxxxx.xxxxx.", "xxx.xxxxxxxx"},
};

const Bank& bankFor(const LevelSong& s) {
  if (s.cellsPerBar() == 6) return kSixEight;
  if (s.cellsPerBar() == 12) return kTwelveEight;
  return s.unitCells == 2 ? kEighths16 : kSixteenths16;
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

// Lane shapes: cycles whose steps (the wrap included) move one or two lanes.
const std::vector<std::vector<int>> kShapes = {
    {1, 2, 3, 4, 5, 4, 3, 2},
    {2, 3, 4, 3},
    {3, 4, 5, 4},
    {1, 2, 3, 2},
    {2, 4, 3, 5, 4, 3},
    {3, 2, 3, 4},
    {2, 3},
    {3, 4},
    {4, 5},
    {1, 2},
    {1, 3, 2, 4, 3, 5, 4, 2},
    {5, 3, 4, 2, 3, 1, 2, 4},
    {3, 1, 3, 5},
    {2, 4},
    {1, 3, 5, 3},
    {4, 2, 3, 5},
    {5, 4, 3, 2, 1, 2, 3, 4},
    {2, 1, 2, 3},
};

struct Note {
  long tick;
  int lane;
  bool grace;
};

class Fitter {
 public:
  Fitter(const LevelSong& s, std::vector<std::string>& log) : s_(s), log_(log) {}

  void rhythm() {
    const Bank& bank = bankFor(s_);
    const int perBar = s_.cellsPerBar();
    long bar = 0;
    Rng rng{0xC0FFEEull + static_cast<std::uint64_t>(s_.level)};
    for (const Section& sec : s_.sections) {
      const int tier = tierOf(sec.kind);
      const auto& t = bank[tier];
      const auto& up = bank[std::min(tier + 1, 3)];
      const char* a = t[rng.below(static_cast<int>(t.size()))];
      const char* a2 = t[rng.below(static_cast<int>(t.size()))];
      const char* b = t[rng.below(static_cast<int>(t.size()))];
      const char* fill = up[rng.below(static_cast<int>(up.size()))];
      for (int j = 0; j < sec.bars; ++j, ++bar) {
        const int p = j % 4;
        const char* pat = j == sec.bars - 1              ? fill
                          : p == 3                       ? b
                          : (p == 2 && (j / 4) % 2 == 1) ? a2
                                                         : a;
        for (int c = 0; c < perBar; ++c) {
          const long cell = bar * perBar + c;
          if (pat[c] == 'x' && cell >= s_.firstCell && cell <= s_.lastCell) cells_.insert(cell);
        }
        barPattern_[bar] = pat;
      }
    }
    cells_.insert(s_.firstCell);
    cells_.insert(s_.lastCell);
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
    const int target = s_.entries - 1;
    const int u = s_.unitCells;
    for (int step = 0; step < 20000; ++step) {
      const int n = notes();
      const bool medianFixed = s_.medianGap > 0;
      long below = 0, above = 0;
      if (medianFixed) classes(below, above);
      const long limit = (n - 1) / 2 - 1;  // gaps = n - 1
      const bool medianOk = !medianFixed || median() == s_.medianGap;
      if (n == target && medianOk) return;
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
        return;
      }
      ++edits_;
    }
  }

  // Lanes follow a shape per phrase bar; bars with the same pattern share a shape.
  std::vector<Note> lanes() const {
    std::vector<Note> out;
    Rng rng{0xBEEFull + static_cast<std::uint64_t>(s_.level) * 7919};
    std::map<const char*, int> shapeOfPattern;
    int prev = 3;
    long curBar = -1;
    const std::vector<int>* shape = nullptr;
    std::size_t pos = 0;
    for (long c : cells_) {
      const long bar = c / s_.cellsPerBar();
      if (bar != curBar) {
        curBar = bar;
        auto pit = barPattern_.find(bar);
        const char* pat = pit == barPattern_.end() ? nullptr : pit->second;
        auto [it, fresh] = shapeOfPattern.try_emplace(pat, 0);
        if (fresh || rng.below(4) == 0) it->second = rng.below(static_cast<int>(kShapes.size()));
        shape = &kShapes[it->second];
        // Start where the shape is nearest to the last lane, without repeating it.
        pos = 0;
        int bestD = 99;
        for (std::size_t k = 0; k < shape->size(); ++k) {
          const int d = std::abs((*shape)[k] - prev);
          if (d >= 1 && d < bestD) bestD = d, pos = k;
        }
      }
      int lane = (*shape)[pos % shape->size()];
      // A quick repeat of one lane is hard to play: step aside.
      if (lane == prev) lane = lane < 5 ? lane + 1 : lane - 1;
      ++pos;
      const long tick = s_.tickOfCell(c);
      if (graceHosts_.count(c)) {
        // The grace sits next to its note, on the side away from the note before it.
        int g = lane <= 3 ? lane + 1 : lane - 1;
        if (g == prev) g = lane + (lane - g);
        if (g < 1 || g > 5) g = lane <= 3 ? lane + 2 : lane - 2;
        out.push_back({tick - s_.graceTicks, g, true});
      }
      out.push_back({tick, lane, false});
      prev = lane;
    }
    return out;
  }

  int edits() const { return edits_; }

 private:
  const LevelSong& s_;
  std::vector<std::string>& log_;
  std::set<long> cells_;
  std::set<long> graceHosts_;
  std::map<long, const char*> barPattern_;
  int edits_ = 0;
};

// Moves single notes one lane at a time until the code counts meet their targets, keeping
// every step between neighbours at three lanes or less and never repeating a lane.
void fitCodes(std::vector<Note>& notes, const std::array<int, 5>& target,
              std::vector<std::string>& log) {
  if (target[0] == 0) return;
  int moved = 0;
  long relaxTicks = 1L << 30;
  for (int guard = 0; guard < 100000; ++guard) {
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
    // Walk the surplus one lane at a time towards the deficit.
    const int src = from + 1, dst = src + dir;
    bool done = false;
    const std::size_t n = notes.size();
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
      notes[i].lane = dst;
      done = true;
    }
    if (!done && relaxTicks > 12) {
      relaxTicks = relaxTicks > 48 ? 48 : relaxTicks - 12;
      continue;
    }
    if (!done) {
      log.push_back("lane fitting stopped");
      return;
    }
    ++moved;
  }
  log.push_back("lanes moved to meet the code counts: " + std::to_string(moved));
}

}  // namespace

GeneratedChart generateChart(const LevelSong& song) {
  GeneratedChart out;
  Fitter f(song, out.log);
  f.rhythm();
  out.log.push_back("pattern notes: " + std::to_string(f.notes()));
  f.fit();
  out.log.push_back("fitting edits: " + std::to_string(f.edits()));
  auto notes = f.lanes();
  fitCodes(notes, song.codes, out.log);
  out.chart.Alarm_.emplace_back();
  out.chart.Nota_.emplace_back();
  for (const Note& n : notes) {
    out.chart.Alarm_.push_back(sixDecimalText(n.tick));
    out.chart.Nota_.push_back(sixDecimalText(n.lane));
  }
  out.chart.Alarm_.push_back(sixDecimalText(song.endMarker));
  out.chart.Nota_.push_back(sixDecimalText(6));
  return out;
}

}  // namespace kes
