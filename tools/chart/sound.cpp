// `sound` writes any of the game's sounds; `music-stats` measures the level tracks.
#include <cmath>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>

#include "assets/music/analysis/analysis.hpp"
#include "assets/music/scores.hpp"
#include "assets/music/wav.hpp"
#include "charts/builtin_charts.hpp"
#include "charts/chart_check.hpp"
#include "charts/songs.hpp"
#include "tools/chart/commands.hpp"

namespace kes {

namespace {

// Returns the index of the first sound with this exact name, or -1, which runSound turns into a
// usage error.
int soundByName(const std::string& name) {
  for (int i = 0; i < kSoundCount; ++i) {
    if (soundName(i) == name) return i;
  }
  return -1;
}

// A figure for JSON: rounded to `digits` decimals, null when not finite (silence).
nlohmann::ordered_json figure(double v, int digits = 2) {
  if (!std::isfinite(v)) return nullptr;
  // With two digits, -14.236 is scaled to -1423.6, rounds to -1424 and comes back as -14.24.
  const double scale = std::pow(10.0, digits);
  return std::round(v * scale) / scale;
}

}  // namespace

// Gives the sample position of each note in a level's built-in chart, or an empty list when there
// is no such chart. Times are rounded to a whole tick before the multiplication, so each position
// is a multiple of kSamplesPerTick.
std::vector<std::int64_t> noteSamples(int level) {
  std::vector<std::int64_t> out;
  const ChartText* chart = builtinChart(level);
  if (!chart) return out;
  for (const auto& n : readChartNotes(chart->Alarm_, chart->Nota_))
    out.push_back(static_cast<std::int64_t>(std::llround(n.time)) * music::kSamplesPerTick);
  return out;
}

// An unknown name returns 2, as a usage error, and a failed write returns 1.
int runSound(const std::string& name, const std::string& file) {
  const int index = soundByName(name);
  if (index < 0) {
    std::cerr << "no sound named '" << name << "': give snd_fail, snd_gg, snd_traniscion or a "
              << "track number 0-" << kTrackCount - 1 << "\n";
    return 2;
  }
  const Pcm pcm = synth::render(music::scoreOf(index));
  std::string why;
  if (!writeWav(file, pcm, &why)) {
    std::cerr << file << " was not written: " << why << "\n";
    return 1;
  }
  std::cout << "wrote " << file << ": " << name << ", " << pcm.seconds() << " s\n";
  return 0;
}

// The levels must lie from 1 to 10: they index the chroma table, and the result of levelSong is
// dereferenced without a test. An empty list stands for all ten.
int runMusicStats(std::vector<int> levels) {
  if (levels.empty()) {
    for (int l = 1; l <= 10; ++l) levels.push_back(l);
  }
  // The closest track by chroma needs every track, whichever are printed.
  analysis::Chroma chroma[11] = {};
  // Levels are used directly as indices, so element 0 stays unused.
  for (int l = 1; l <= 10; ++l) chroma[l] = analysis::chroma(renderLevelTrack(l));
  for (int level : levels) {
    const Pcm pcm = renderLevelTrack(level);
    const LevelSong& song = *levelSong(level);
    int closest = 0;
    // A correlation coefficient is never below -1, so starting at -2 lets the first other track
    // take the lead. The strict comparison below keeps the lower level on a tie.
    double best = -2;
    for (int other = 1; other <= 10; ++other) {
      if (other == level) continue;
      const double c = analysis::correlation(chroma[level], chroma[other]);
      if (c > best) best = c, closest = other;
    }
    // The onsets found in the rendered audio are matched with the chart's note positions, with 6
    // ms expressed in samples as the tolerance. At a rate of 48000, for example, that would be 288
    // samples.
    const double heard =
        analysis::shareHeard(analysis::onsets(pcm), noteSamples(level), kSampleRate * 6 / 1000);
    nlohmann::ordered_json j;
    j["level"] = level;
    j["track"] = song.track;
    j["length_s"] = figure(pcm.seconds(), 3);
    j["lufs"] = figure(analysis::loudnessLufs(pcm));
    j["peak_dbfs"] = figure(analysis::peakDbfs(pcm));
    j["dc_dbfs"] = figure(analysis::dcDbfs(pcm));
    j["heard_6ms"] = figure(heard, 4);
    j["tempo_bpm"] = figure(song.beatsPerMinute(), 1);
    j["key"] = song.key;
    j["closest"] = {{"level", closest}, {"chroma_correlation", figure(best, 3)}};
    std::cout << j.dump() << "\n";
  }
  return 0;
}

}  // namespace kes
