// `autochart` makes charts from a song's audio; `autochart-eval` measures the maker against
// the built-in charts, each made again from its level's track alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "assets/music/wav.hpp"
#include "assets/sounds.hpp"
#include "charts/chart_check.hpp"
#include "charts/maker/maker.hpp"
#include "platform/atomic_write.hpp"
#include "tools/chart/commands.hpp"

namespace kes {

namespace {

std::optional<maker::Difficulty> difficultyByName(const std::string& name) {
  for (maker::Difficulty d : maker::kDifficulties) {
    if (name == maker::difficultyName(d)) return d;
  }
  return std::nullopt;
}

}  // namespace

MatchFigures matchTimes(const std::vector<double>& made, const std::vector<double>& due,
                        double tolerance) {
  // Chords are one moment to a player: each distinct time once, then a greedy one-to-one
  // pairing in time order (both lists sorted, so no pair crosses another).
  auto distinct = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return b - a < 1e-6; }),
            v.end());
    return v;
  };
  const std::vector<double> a = distinct(made), b = distinct(due);
  MatchFigures m;
  m.made = static_cast<long>(a.size());
  m.due = static_cast<long>(b.size());
  std::size_t j = 0;
  for (double t : a) {
    while (j < b.size() && b[j] < t - tolerance) ++j;
    if (j < b.size() && b[j] <= t + tolerance) ++m.matched, ++j;
  }
  m.precision = m.made ? static_cast<double>(m.matched) / static_cast<double>(m.made) : 0;
  m.recall = m.due ? static_cast<double>(m.matched) / static_cast<double>(m.due) : 0;
  const double sum = m.precision + m.recall;
  m.f1 = sum > 0 ? 2 * m.precision * m.recall / sum : 0;
  return m;
}

int runAutochart(const std::string& audio, const std::string& difficulty, bool asJson,
                 const std::string& out) {
  std::vector<maker::Difficulty> which(std::begin(maker::kDifficulties),
                                       std::end(maker::kDifficulties));
  if (!difficulty.empty()) {
    const auto d = difficultyByName(difficulty);
    if (!d) {
      std::cerr << "kestrune-chart: --difficulty " << difficulty << ": EASY, HARD or INSANE\n";
      return 2;
    }
    which = {*d};
  }
  if (!out.empty() && which.size() != 1) {
    std::cerr << "kestrune-chart: --out writes one chart: give --difficulty EASY, HARD or INSANE\n";
    return 2;
  }
  std::string error;
  const auto pcm = readWav(audio, &error);
  if (!pcm) {
    std::cerr << audio << ": " << error << "\n";
    return 1;
  }
  const maker::MadeCharts made =
      maker::makeCharts(pcm->samples.data(), pcm->samples.size(), 1, pcm->sampleRate, which);
  if (!made.reason.empty()) std::cerr << audio << ": no notes made: " << made.reason << "\n";
  if (!out.empty()) {
    const ChartText text = maker::chartTextOf(made.charts.front());
    const std::string section = std::filesystem::path(out).filename().string();
    if (!writeFileAtomic(out, recorderText(section, text), &error)) {
      std::cerr << error << "\n";
      return 1;
    }
    std::cout << "wrote " << out << ": " << difficulty << ", " << text.entries() << " entries\n";
    return 0;
  }
  for (const maker::MadeChart& c : made.charts) {
    if (asJson) {
      nlohmann::ordered_json j;
      j["difficulty"] = maker::difficultyName(c.difficulty);
      j["notes"] = nlohmann::ordered_json::array();
      for (const maker::MadeNote& n : c.notes)
        j["notes"].push_back({std::round(n.seconds * 1e4) / 1e4, n.lane});
      j["tempo"] = std::round(c.tempo * 100) / 100;
      std::cout << j.dump() << "\n";
    } else {
      std::printf("%s: %zu notes, %.1f BPM\n", maker::difficultyName(c.difficulty), c.notes.size(),
                  c.tempo);
    }
  }
  return 0;
}

int runAutochartEval(const std::vector<std::string>& folders) {
  constexpr double kTolerance = 0.05;
  double sum[3] = {0, 0, 0};
  int songs = 0;
  std::printf("%-8s %-7s %6s %6s %6s %6s %6s\n", "song", "level", "made", "due", "P", "R", "F1");
  for (int level = 1; level <= 10; ++level) {
    const Pcm pcm = renderLevelTrack(level);
    std::vector<double> due;
    for (std::int64_t s : noteSamples(level))
      due.push_back(static_cast<double>(s) / pcm.sampleRate);
    const auto made = maker::makeCharts(pcm.samples.data(), pcm.samples.size(), 1, pcm.sampleRate);
    for (std::size_t i = 0; i < made.charts.size(); ++i) {
      std::vector<double> times;
      for (const auto& n : made.charts[i].notes) times.push_back(n.seconds);
      const MatchFigures m = matchTimes(times, due, kTolerance);
      sum[i] += m.f1;
      std::printf("level %-2d %-7s %6ld %6ld %6.3f %6.3f %6.3f\n", level,
                  maker::difficultyName(made.charts[i].difficulty), m.made, m.due, m.precision,
                  m.recall, m.f1);
    }
    ++songs;
  }
  for (int i = 0; i < 3; ++i)
    std::printf("mean     %-7s %34.3f\n", maker::difficultyName(maker::kDifficulties[i]),
                sum[i] / songs);
  if (!folders.empty()) {
    std::cerr << "kestrune-chart: song folders need the song library's readers and decoder\n";
    return 2;
  }
  return 0;
}

}  // namespace kes
