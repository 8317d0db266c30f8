// Which chart plays on each difficulty, and how a chart's lanes meet the play lanes.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "songs/formats/formats.hpp"
#include "songs/formats/text.hpp"

namespace kes {

namespace {

// The key count whose charts take part: the ones that play 1:1 come first.
int mainKeys(const std::vector<ImportedChart>& charts) {
  // An ordered map keeps the key counts ascending, which settles ties in the last loop below.
  std::map<int, int> count;
  for (const auto& c : charts) ++count[c.keys];
  // Presence alone decides here, not how many charts there are: one 4-key chart beside ten 7-key
  // ones still makes 4 the main count.
  for (int keys : {4, 5, 3}) {
    if (count.contains(keys)) return keys;
  }
  int best = 0, most = 0;
  for (const auto& [keys, n] : count) {
    // Only a strictly larger number replaces the best, so two 6-key and two 8-key charts give 6.
    // With no charts at all the result stays 0.
    if (n > most) best = keys, most = n;
  }
  return best;
}

// Tuples compare left to right: the meter counts only between equal ranks, and the note count only
// between equal meters.
auto hardness(const ImportedChart& c) { return std::make_tuple(c.rank, c.meter, c.notes.size()); }

}  // namespace

std::optional<std::vector<int>> chooseCharts(const std::vector<ImportedChart>& charts,
                                             const std::vector<ChartPick>& picks,
                                             std::string& error) {
  std::vector<int> chosen(kDifficulties, -1);
  const int keys = mainKeys(charts);
  // Candidates in order from easiest to hardest; equal charts keep their file order.
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(charts.size()); ++i) {
    if (charts[i].keys == keys) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return hardness(charts[a]) < hardness(charts[b]); });
  auto rated = [&](int i, int low, int high) {
    return charts[i].rank >= low && charts[i].rank <= high;
  };
  // The order runs upward, so the first chart in the rank range is the easiest one.
  for (int i : order) {
    if (rated(i, kRankBeginner, kRankEasy)) {
      chosen[0] = i;
      break;
    }
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (rated(*it, kRankChallenge, kRankChallenge)) {
      chosen[2] = *it;
      break;
    }
  }
  // Once this has run, INSANE is -1 only when there are no candidates.
  if (chosen[2] < 0 && !order.empty()) chosen[2] = order.back();
  // INSANE has to be settled first, since its chart is passed over here. With ranks Easy, Medium
  // and Hard and no Challenge, INSANE takes the Hard chart and HARD the Medium one.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (*it != chosen[2] && rated(*it, kRankMedium, kRankHard)) {
      chosen[1] = *it;
      break;
    }
  }
  // A song with a single Hard chart plays it on both HARD and INSANE, and EASY stays -1.
  if (chosen[1] < 0 && chosen[2] >= 0 && rated(chosen[2], kRankMedium, kRankHard))
    chosen[1] = chosen[2];

  // Picks overwrite the automatic choice, the last one winning for a difficulty. They search all
  // charts and not just `order`, so a pick can bring in a chart of another key count.
  for (const auto& pick : picks) {
    int difficulty = -1;
    for (int d = 0; d < kDifficulties; ++d) {
      if (formats::lower(pick.difficulty) == formats::lower(kDifficultyNames[d])) difficulty = d;
    }
    if (difficulty < 0) {
      error = "unknown difficulty \"" + pick.difficulty + "\" (EASY, HARD or INSANE)";
      return std::nullopt;
    }
    int found = -1;
    for (int i = 0; i < static_cast<int>(charts.size()) && found < 0; ++i) {
      if (formats::lower(charts[i].name) == formats::lower(pick.chart)) found = i;
    }
    if (found < 0) {
      std::string names;
      for (const auto& c : charts) names += (names.empty() ? "" : ", ") + c.name;
      error = "no chart named \"" + pick.chart + "\" (the song has: " + names + ")";
      return std::nullopt;
    }
    chosen[difficulty] = found;
  }
  return chosen;
}

std::optional<ChartPick> parseChartPick(std::string_view text, std::string& error) {
  // Only the first '=' splits, so "HARD=A=B" names the chart "A=B". Without any '=' the whole text
  // is taken as the difficulty and the name is empty, which is refused below.
  const auto eq = text.find('=');
  const std::string difficulty(formats::trim(text.substr(0, eq)));
  const std::string name(eq == std::string_view::npos ? "" : formats::trim(text.substr(eq + 1)));
  bool known = false;
  for (const char* d : kDifficultyNames)
    known = known || formats::lower(difficulty) == formats::lower(d);
  if (!known || name.empty()) {
    error = "--chart takes DIFFICULTY=NAME with EASY, HARD or INSANE, not \"" +
            formats::oneLine(text, 100) + "\"";
    return std::nullopt;
  }
  return ChartPick{difficulty, name};
}

int playLanes(int keys) {
  if (keys <= 2) return 3;
  return std::min(keys, 5);
}

int playLane(int lane, int keys) {
  if (keys >= 3 && keys <= 5) return std::clamp(lane, 0, keys - 1);
  if (keys == 1) return 1;
  if (keys == 2) return lane <= 0 ? 0 : 2;
  if (keys < 1) return 0;
  lane = std::clamp(lane, 0, keys - 1);
  // lane * 4 / (keys - 1) in whole numbers, so that halves are met exactly.
  const long span = std::max(keys - 1, 1);
  // With 7 keys the span is 6: lane 1 gives 4 / 6, whose doubled remainder 8 is above 6, so it
  // goes to lane 1; lane 3 gives 12 / 6, exactly lane 2.
  const long exact = 4L * lane;
  const long below = exact / span;
  const long twiceRemainder = 2 * (exact % span);
  long nearest = below;
  if (twiceRemainder > span) {
    nearest = below + 1;
  } else if (twiceRemainder == span && below < 2) {
    nearest = below + 1;  // a half below the middle lane rounds up to it, one above rounds down
  }
  return static_cast<int>(nearest);
}

ImportedChart foldedChart(const ImportedChart& chart) {
  ImportedChart out = chart;
  out.keys = playLanes(chart.keys);
  // The lanes are still numbered by the old key count, so chart.keys is passed and not out.keys.
  for (auto& note : out.notes) note.lane = playLane(note.lane, chart.keys);
  // std::unique drops only neighbours, so notes alike in time and lane must be sorted together
  // first. In an 8-key chart lanes 1 and 2 both fold to lane 1, and a chord of the two becomes one
  // note.
  std::sort(out.notes.begin(), out.notes.end(), [](const ImportedNote& a, const ImportedNote& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.lane < b.lane;
  });
  out.notes.erase(std::unique(out.notes.begin(), out.notes.end(),
                              [](const ImportedNote& a, const ImportedNote& b) {
                                return a.lane == b.lane && a.seconds == b.seconds;
                              }),
                  out.notes.end());
  return out;
}

}  // namespace kes
