// Five-fret notes.chart text: [Song], the [SyncTrack] tempo map and each difficulty's N notes.
#include <algorithm>
#include <map>

#include "songs/formats/formats.hpp"
#include "songs/formats/text.hpp"

namespace kes {

namespace {

// Strips one pair of quotes, and only when both ends have one. The size test keeps a lone quote
// character from counting as both ends.
std::string unquoted(std::string_view value) {
  value = formats::trim(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

struct Difficulty {
  const char* section;
  const char* name;
  int rank;
};
// The order of this table is also the order of the charts in the finished song, whatever order the
// file's sections have.
constexpr Difficulty kDifficulties5[] = {{"EasySingle", "Easy", kRankEasy},
                                         {"MediumSingle", "Medium", kRankMedium},
                                         {"HardSingle", "Hard", kRankHard},
                                         {"ExpertSingle", "Expert", kRankChallenge}};

}  // namespace

// Works in two passes: the lines are first gathered as raw ticks, and seconds are worked out only
// after the last line, because the resolution, the offset and the tempo map all have to be
// complete before any note can be timed.
std::optional<ImportedSong> readFiveFretChart(std::string_view text, std::string& error) {
  ImportedSong song;
  song.format = "chart";
  song.audio = {"song.ogg"};
  double resolution = 192, offset = 0;
  std::vector<std::pair<double, double>> bpms;                       // tick, beats per minute
  std::map<std::string, std::vector<std::pair<double, int>>> notes;  // section: tick, lane
  std::string section;
  std::size_t bad = 0;
  bool sawSection = false;
  for (auto raw : formats::lines(formats::withoutBom(text))) {
    const auto line = formats::trim(raw);
    // Braces carry no meaning here: a section lasts until the next bracketed header.
    if (line.empty() || line == "{" || line == "}") continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      sawSection = true;
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const auto key = formats::trim(line.substr(0, eq));
    const auto value = formats::trim(line.substr(eq + 1));
    if (section == "Song") {
      if (key == "Name") song.title = unquoted(value);
      if (key == "Artist") song.artist = unquoted(value);
      // An empty MusicStream leaves the default song.ogg in place.
      if (key == "MusicStream" && !unquoted(value).empty()) song.audio = {unquoted(value)};
      if (key == "Resolution") {
        const auto r = formats::number(value);
        if (r && *r >= 1 && *r <= 100000)
          resolution = *r;
        else
          ++bad;
      }
      if (key == "Offset") {
        const auto o = formats::number(value);
        if (o && std::abs(*o) < kMaxNoteSeconds)
          offset = *o;
        else
          ++bad;
      }
      // Song lines stop here, because their keys are words and would fail the tick test below.
      continue;
    }
    const auto tick = formats::number(key);
    const auto parts = formats::split(value, ' ');
    if (!tick || *tick < 0 || parts.empty()) {
      ++bad;
      continue;
    }
    if (section == "SyncTrack" && parts[0] == "B" && parts.size() >= 2) {
      const auto milli = formats::number(parts[1]);
      // Tempos are written in thousandths of a beat per minute, so "B 120000" is 120. Zero must
      // not get through, as the tempo is a divisor further down.
      if (milli && *milli > 0 && *milli / 1000 <= 100000)
        bpms.emplace_back(*tick, *milli / 1000);
      else
        ++bad;
    }
    for (const auto& d : kDifficulties5) {
      if (section != d.section || parts[0] != "N" || parts.size() < 2) continue;
      const auto fret = formats::integer(parts[1]);
      // The entry is made before the fret is checked, so a section whose N lines hold only marker
      // frets still counts as found.
      auto& list = notes[d.section];
      // Frets 0-4 are notes; 5 and up mark forced, tapped or open notes.
      if (fret && *fret >= 0 && *fret <= 4 && list.size() <= kMaxChartNotes)
        list.emplace_back(*tick, static_cast<int>(*fret));
    }
  }
  if (!sawSection) {
    error = "not a chart file (no [Song] or note sections)";
    return std::nullopt;
  }
  if (bad > 0) song.warnings.push_back(std::to_string(bad) + " lines that do not parse left out");
  std::stable_sort(bpms.begin(), bpms.end());
  // The map must begin at tick 0, or a note before the first tempo change would have no segment to
  // be timed from; 120 fills the gap.
  if (bpms.empty() || bpms.front().first > 0) bpms.insert(bpms.begin(), {0, 120});
  std::vector<double> start(bpms.size(), 0);
  // start[i] is the time of tempo change i, without the offset. At resolution 192 and 120 beats a
  // minute, a change at tick 384 starts at 384 / 192 * 60 / 120 = 1 second.
  for (std::size_t i = 1; i < bpms.size(); ++i) {
    start[i] =
        start[i - 1] + (bpms[i].first - bpms[i - 1].first) / resolution * 60 / bpms[i - 1].second;
  }
  auto seconds = [&](double tick) {
    const auto it =
        std::upper_bound(bpms.begin(), bpms.end(), tick,
                         [](double t, const std::pair<double, double>& b) { return t < b.first; });
    // upper_bound gives the first change after the tick, so the one before it is in force. The
    // subtraction cannot go below 0, since ticks are not negative and the first change lies at
    // tick 0 or earlier.
    const auto i = static_cast<std::size_t>(it - bpms.begin()) - 1;
    return offset + start[i] + (tick - bpms[i].first) / resolution * 60 / bpms[i].second;
  };
  for (const auto& d : kDifficulties5) {
    const auto it = notes.find(d.section);
    if (it == notes.end()) continue;
    ImportedChart chart;
    chart.name = d.name;
    chart.rank = d.rank;
    chart.keys = 5;
    for (const auto& [tick, lane] : it->second) chart.notes.push_back({seconds(tick), lane});
    song.charts.push_back(std::move(chart));
  }
  if (song.charts.empty()) {
    error = "no notes in [EasySingle], [MediumSingle], [HardSingle] or [ExpertSingle]";
    return std::nullopt;
  }
  // The song can still be refused here, after all the charts are built.
  if (!formats::finishSong(song, error)) return std::nullopt;
  return song;
}

}  // namespace kes
