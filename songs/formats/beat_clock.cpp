/*
 * Turns a simfile's beats into seconds. build gathers tempos, stops, delays and warps in a map
 * ordered by beat, then walks it to fill points_ with the time each point is reached and left and
 * the tempo after it; warps and fakes also go into skipped_. seconds searches both lists: a beat
 * in a skipped span has no time, another is counted from the last point at or before it, less
 * offset_. After a failed build points_ is empty, so seconds gives nullopt.
 */
#include "songs/formats/beat_clock.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace kes::formats {

namespace {

struct Change {
  std::optional<double> bpm;
  double stop = 0, delay = 0;
  double warpEnd = -1;
};

// to_string writes six decimals: 120.500000 becomes 120.5, and 4.000000 becomes 4 once its point
// is dropped too.
std::string beatText(double beat) {
  auto text = std::to_string(beat);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

bool BeatClock::build(const SimfileTiming& timing, std::vector<std::string>& warnings,
                      std::string& why) {
  points_.clear();
  skipped_.clear();
  offset_ = timing.offset;
  if (timing.bpms.empty()) {
    why = "no tempo (#BPMS)";
    return false;
  }
  std::map<double, Change> changes;
  // Makes a point at beat 0 even if the first tempo comes later, so beats from 0 on have a point
  // to count from.
  changes[0];
  for (const auto& [beat, bpm] : timing.bpms) {
    // Written as a negation so that NaN is refused too.
    if (!(bpm > 0) || bpm > kMaxBpm) {
      why = "tempo " + beatText(bpm) + " BPM at beat " + beatText(beat) + " is not playable";
      return false;
    }
    changes[std::max(beat, 0.0)].bpm = bpm;
  }
  auto segment = [&](const auto& list, const char* what, auto&& apply) {
    std::size_t dropped = 0;
    for (const auto& [beat, value] : list) {
      if (beat < 0 || !(value >= 0)) {
        ++dropped;
        continue;
      }
      apply(changes[beat], beat, value);
    }
    if (dropped > 0) {
      warnings.push_back(std::to_string(dropped) + " " + what +
                         " at negative beats or of negative length left out");
    }
  };
  segment(timing.stops, "stops", [](Change& c, double, double s) { c.stop += s; });
  segment(timing.delays, "delays", [](Change& c, double, double s) { c.delay += s; });
  // Adding the end point leaves c valid, since std::map insertions do not move other elements.
  segment(timing.warps, "warps", [&](Change& c, double beat, double length) {
    c.warpEnd = std::max(c.warpEnd, beat + length);
    changes[beat + length];  // the warp's end is a point of its own
    skipped_.emplace_back(beat, beat + length);
  });
  segment(timing.fakes, "fake segments",
          [&](Change&, double beat, double length) { skipped_.emplace_back(beat, beat + length); });

  // Before the first tempo change the first tempo holds.
  double secondsPerBeat = 60 / timing.bpms.front().second;
  for (const auto& [beat, bpm] : timing.bpms) {
    if (beat <= 0) secondsPerBeat = 60 / bpm;
  }
  double time = 0, warpEnd = -1, lastBeat = 0;
  bool warped = false;
  for (const auto& [beat, change] : changes) {
    // No time passes inside a warp: at 120 BPM with a warp from beat 4 to 6, both are reached at
    // 2.0 s and beat 8 at 3.0 s.
    if (!warped) time += (beat - lastBeat) * secondsPerBeat;
    Point p{beat, time, change.delay, 0, 0};
    if (change.bpm) secondsPerBeat = 60 / *change.bpm;
    warpEnd = std::max(warpEnd, change.warpEnd);
    warped = beat < warpEnd;
    p.leave = time + change.delay + change.stop;
    p.secondsPerBeat = secondsPerBeat;
    time = p.leave;
    lastBeat = beat;
    points_.push_back(p);
  }
  // The skipped spans merged, so that a row's test is one search.
  std::sort(skipped_.begin(), skipped_.end());
  std::vector<std::pair<double, double>> merged;
  for (const auto& span : skipped_) {
    // Needs the sorted order. Touching spans join: 4 to 6 and 6 to 8 become 4 to 8.
    if (!merged.empty() && span.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, span.second);
    } else if (span.second > span.first) {
      merged.push_back(span);
    }
  }
  skipped_ = std::move(merged);
  return true;
}

std::optional<double> BeatClock::seconds(double beat) const {
  const auto span =
      std::upper_bound(skipped_.begin(), skipped_.end(), beat,
                       [](double b, const std::pair<double, double>& s) { return b < s.first; });
  // The end is not part of a span: a warp from 4 to 6 skips beat 4 but not beat 6.
  if (span != skipped_.begin() && beat < (span - 1)->second) return std::nullopt;
  auto it = std::upper_bound(points_.begin(), points_.end(), beat,
                             [](double b, const Point& p) { return b < p.beat; });
  if (it == points_.begin()) return std::nullopt;
  const Point& p = *(it - 1);
  const double time =
      beat == p.beat ? p.arrive + p.delay : p.leave + (beat - p.beat) * p.secondsPerBeat;
  return time - offset_;
}

}  // namespace kes::formats
