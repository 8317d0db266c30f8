// `autochart` makes charts from a song's audio; `autochart-eval` measures the maker against
// the built-in charts, each made again from its level's track alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets/sounds.hpp"
#include "charts/chart_check.hpp"
#include "charts/maker/maker.hpp"
#include "platform/atomic_write.hpp"
#if KES_HAVE_FORMATS
#include "songs/formats/formats.hpp"
#endif
#include "songs/sndfile_decoder.hpp"
#include "tools/chart/commands.hpp"

namespace kes {

namespace {

// Makes charts from audio with maker::makeCharts, then prints them, writes one as text, or scores
// their note times against charts that already exist. runAutochart takes one file through
// readSound, the maker and one of three outputs. runAutochartEval feeds the rendered level tracks
// and then song folders to the same maker; measure compares each result through matchTimes and
// adds it to a Tally, which printMeans reads at the end. The made charts, the due times and the
// tallies share one index, so all must keep the order of maker::kDifficulties.
std::optional<maker::Difficulty> difficultyByName(const std::string& name) {
  for (maker::Difficulty d : maker::kDifficulties) {
    if (name == maker::difficultyName(d)) return d;
  }
  return std::nullopt;
}

// A song's audio, its stems mixed in, as the song library decodes it.
std::optional<Pcm> readSound(const std::vector<std::string>& files, std::string& error) {
  const auto decoder = makeSndfileDecoder();
  std::vector<Pcm> stems;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    // A failed open leaves the stream failed, so the copy is skipped and the test below names the
    // file. An empty file passes that test and reaches the decoder as an empty string.
    if (in) bytes << in.rdbuf();
    if (!in) {
      error = file + ": cannot be read";
      return std::nullopt;
    }
    DecodedAudio d = decoder->decode(std::filesystem::path(file).filename().string(), bytes.str());
    if (!d.pcm) {
      error = file + ": " + d.error;
      return std::nullopt;
    }
    stems.push_back(std::move(*d.pcm));
  }
  // A single stem is moved out as decoded, without going through mixStems.
  if (stems.size() == 1) return std::move(stems.front());
  std::vector<const Pcm*> all;
  all.reserve(stems.size());
  for (const Pcm& p : stems) all.push_back(&p);
  return mixStems(all.data(), all.size());
}

}  // namespace

// Precision is the share of made times that found a partner, recall the share of due times. With
// made {1.00, 1.00, 2.00}, due {1.03} and tolerance 0.05, the made list shrinks to two times and
// one matches: precision 0.5, recall 1, F1 0.667.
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
  // This index only moves forward: a due time too early for one made time is too early for all
  // later ones.
  std::size_t j = 0;
  for (double t : a) {
    while (j < b.size() && b[j] < t - tolerance) ++j;
    // Taking the due time out of play keeps the pairing one-to-one: made 1.00 and 1.04 against a
    // lone due 1.02 count as one match.
    if (j < b.size() && b[j] <= t + tolerance) ++m.matched, ++j;
  }
  // An empty list gives 0 instead of a division by zero, so two empty lists score 0, not 1.
  m.precision = m.made ? static_cast<double>(m.matched) / static_cast<double>(m.made) : 0;
  m.recall = m.due ? static_cast<double>(m.matched) / static_cast<double>(m.due) : 0;
  const double sum = m.precision + m.recall;
  m.f1 = sum > 0 ? 2 * m.precision * m.recall / sum : 0;
  return m;
}

// Returns 2 for a bad argument, found before the audio is decoded, and 1 when reading or writing
// fails.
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
  const auto sound = readSound({audio}, error);
  if (!sound) {
    std::cerr << error << "\n";
    return 1;
  }
  const maker::MadeCharts made =
      maker::makeCharts(sound->samples.data(), sound->samples.size(), 1, sound->sampleRate, which);
  // Goes to stderr, which keeps JSON on stdout parseable. It does not end the run or change the
  // exit code.
  if (!made.reason.empty()) std::cerr << audio << ": no notes made: " << made.reason << "\n";
  if (!out.empty()) {
    // The check above left one difficulty in `which`, so the first chart is the one asked for.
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
      // Set up as an array so that a chart without notes prints [] and not null.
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

namespace {

constexpr double kTolerance = 0.05;

// `f1` holds sums, which printMeans divides by `songs`. `worst` starts at 1, the highest possible
// F1, so that any lower score replaces it.
struct Tally {
  double f1[3] = {0, 0, 0};
  double worst[3] = {1, 1, 1};
  int songs[3] = {0, 0, 0};
};

// One song's line per difficulty; a difficulty the song has no chart for is left out.
void measure(const std::string& name, const maker::MadeCharts& made,
             const std::vector<std::vector<double>>& due, Tally& tally) {
  // Both callers ask the maker for its default set of difficulties and pass three due lists, so
  // `i` means the same difficulty in all of them.
  for (std::size_t i = 0; i < made.charts.size(); ++i) {
    // Skipped before counting, so a missing chart does not pull the mean down. A made chart
    // without notes is still counted, with F1 0.
    if (due[i].empty()) continue;
    std::vector<double> times;
    for (const auto& n : made.charts[i].notes) times.push_back(n.seconds);
    const MatchFigures m = matchTimes(times, due[i], kTolerance);
    tally.f1[i] += m.f1;
    tally.worst[i] = std::min(tally.worst[i], m.f1);
    ++tally.songs[i];
    std::printf("%-24.24s %-7s %6ld %6ld %6.3f %6.3f %6.3f\n", name.c_str(),
                maker::difficultyName(made.charts[i].difficulty), m.made, m.due, m.precision,
                m.recall, m.f1);
  }
}

// The last line weighs every chart equally, not every difficulty. One EASY chart at 0.9 and three
// HARD charts averaging 0.5 give 2.4 / 4 = 0.6, not 0.7.
void printMeans(const char* set, const Tally& t) {
  double all = 0;
  int charts = 0;
  for (int i = 0; i < 3; ++i) {
    if (!t.songs[i]) continue;
    all += t.f1[i];
    charts += t.songs[i];
    std::printf("%-24s %-7s mean F1 %.3f, lowest %.3f (%d songs)\n", set,
                maker::difficultyName(maker::kDifficulties[i]), t.f1[i] / t.songs[i], t.worst[i],
                t.songs[i]);
  }
  if (charts) std::printf("%-24s all     mean F1 %.3f (%d charts)\n", set, all / charts, charts);
}

// A song folder with its own charts: each difficulty against the chart of its rank.
bool measureFolder(const std::string& folder, Tally& tally) {
#if !KES_HAVE_FORMATS
  (void)tally;
  std::cerr << folder << ": this build reads no song folders (the chart formats are left out)\n";
  return false;
#else
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  // Given an error code, a folder that cannot be opened yields an empty loop instead of an
  // exception, and the check below reports it.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
  }
  if (ec) {
    std::cerr << folder << ": " << ec.message() << "\n";
    return false;
  }
  const FolderFileReader read = [&](const std::string& name) -> std::optional<std::string> {
    std::ifstream in(fs::path(folder) / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  std::string error;
  const auto song = readSongFolder(names, read, error);
  if (!song) {
    std::cerr << folder << ": " << error << "\n";
    return false;
  }
  std::vector<std::string> audio;
  for (const std::string& a : song->audio) audio.push_back((fs::path(folder) / a).string());
  const auto sound = readSound(audio, error);
  if (!sound) {
    std::cerr << folder << ": " << error << "\n";
    return false;
  }
  // EASY against Easy, HARD against Hard, INSANE against Challenge (Expert).
  constexpr int kRanks[3] = {kRankEasy, kRankHard, kRankChallenge};
  std::vector<std::vector<double>> due(3);
  for (int i = 0; i < 3; ++i) {
    for (const ImportedChart& c : song->charts) {
      // The first chart of a rank that has notes fills the list; later ones of that rank are
      // passed over. A rank without one stays empty, and measure leaves it out.
      if (c.rank != kRanks[i] || !due[i].empty()) continue;
      for (const ImportedNote& n : c.notes) due[i].push_back(n.seconds);
    }
  }
  const auto made =
      maker::makeCharts(sound->samples.data(), sound->samples.size(), 1, sound->sampleRate);
  measure(song->title.empty() ? fs::path(folder).filename().string() : song->title, made, due,
          tally);
  return true;
#endif
}

}  // namespace

int runAutochartEval(const std::vector<std::string>& folders) {
  std::printf("%-24s %-7s %6s %6s %6s %6s %6s\n", "song", "level", "made", "due", "P", "R", "F1");
  Tally builtin, own;
  for (int level = 1; level <= 10; ++level) {
    const Pcm pcm = renderLevelTrack(level);
    std::vector<double> due;
    // Sample index to seconds: at a rate of 44100, sample 66150 is 1.5.
    for (std::int64_t s : noteSamples(level))
      due.push_back(static_cast<double>(s) / pcm.sampleRate);
    const auto made = maker::makeCharts(pcm.samples.data(), pcm.samples.size(), 1, pcm.sampleRate);
    // A level has one chart, so all three difficulties are scored against the same times. A made
    // chart with half as many notes as are due cannot pass a recall of 0.5.
    measure("level " + std::to_string(level), made, {due, due, due}, builtin);
  }
  int rc = 0;
  for (const std::string& f : folders) {
    // A folder that fails sets the exit code, but the rest are still measured. Scores never affect
    // the code.
    if (!measureFolder(f, own)) rc = 1;
  }
  printMeans("built-in", builtin);
  printMeans("song folders", own);
  return rc;
}

}  // namespace kes
