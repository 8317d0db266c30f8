// osu!mania beatmaps (.osu, Mode: 3): one chart per file, the columns from each object's x.
#include <cmath>

#include "songs/formats/formats.hpp"
#include "songs/formats/text.hpp"

namespace kes {

namespace {

// A beatmap's difficulty rank from the words of its version name; none when it has none.
int rankFromName(std::string_view version) {
  // Lower case lets "4K HARD" match "hard"; the words are looked for anywhere in the name, not as
  // whole words.
  const std::string name = formats::lower(version);
  struct Word {
    const char* word;
    int rank;
  };
  // Checked in this order, so "Hard Insane" is the harder and "Beginner" is not "Easy".
  static const Word kWords[] = {
      {"challenge", kRankChallenge}, {"expert", kRankChallenge},  {"insane", kRankChallenge},
      {"extreme", kRankChallenge},   {"hard", kRankHard},         {"normal", kRankMedium},
      {"medium", kRankMedium},       {"beginner", kRankBeginner}, {"easy", kRankEasy}};
  for (const auto& w : kWords) {
    if (name.find(w.word) != std::string::npos) return w.rank;
  }
  // With no word found the caller falls back to rankFromDensity.
  return -1;
}

// A version named by no difficulty word is rated by its note density.
int rankFromDensity(const ImportedChart& chart) {
  // A single note has no span to divide by.
  if (chart.notes.size() < 2) return kRankBeginner;
  // front and back are the earliest and latest notes only once the chart is sorted, so this must
  // run after finishSong.
  const double span = chart.notes.back().seconds - chart.notes.front().seconds;
  // Notes that all fall at one instant give a span of 0; the rate is then taken as 0 instead of
  // dividing by it.
  const double perSecond = span > 0 ? static_cast<double>(chart.notes.size()) / span : 0;
  if (perSecond < 1.5) return kRankBeginner;
  if (perSecond < 3) return kRankEasy;
  // Each bound belongs to the rank above it: 600 notes over 120 seconds is exactly 5 per second,
  // which is Hard, not Medium.
  if (perSecond < 5) return kRankMedium;
  if (perSecond < 8) return kRankHard;
  return kRankChallenge;
}

}  // namespace

// Works in two passes: the first reads the settings and sets the object lines aside, the second
// turns those lines into notes once the key count is known. The name is then ranked, finishSong
// cleans the chart, and density fills in a missing rank.
std::optional<ImportedSong> readOsuBeatmap(std::string_view text, std::string& error) {
  text = formats::withoutBom(text);
  if (formats::trim(text).substr(0, 17) != "osu file format v") {
    error = "not a beatmap (no \"osu file format\" line)";
    return std::nullopt;
  }
  ImportedSong song;
  song.format = "osu";
  ImportedChart chart;
  // Zero stands for "no usable CircleSize seen" and is refused after the loop.
  chart.keys = 0;
  std::string section;
  // A file with no Mode line keeps 0 and is refused like one of another mode.
  int mode = 0;
  std::string titleUnicode, artistUnicode;
  std::size_t badObjects = 0;
  // Views into the caller's text, so no line is copied.
  std::vector<std::string_view> objects;
  for (auto raw : formats::lines(text)) {
    const auto line = formats::trim(raw);
    if (line.empty() || line.substr(0, 2) == "//") continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    if (section == "HitObjects") {
      objects.push_back(line);
      continue;
    }
    if (section == "Events") {
      // Background: 0,0,"file name",x,y
      const auto parts = formats::split(line, ',');
      // Only the first background is kept; later ones find the cover already set.
      if (parts.size() >= 3 && formats::trim(parts[0]) == "0" && song.cover.empty()) {
        auto name = formats::trim(parts[2]);
        // The size check keeps a lone quote mark from counting as both the opening and the closing
        // one.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
          name = name.substr(1, name.size() - 2);
        song.cover = name;
      }
      continue;
    }
    // Only the first colon separates, so "Title:Re:Start" keeps "Re:Start" as its value.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const auto key = formats::trim(line.substr(0, colon));
    const auto value = formats::trim(line.substr(colon + 1));
    if (section == "General") {
      if (key == "AudioFilename" && !value.empty()) song.audio = {std::string(value)};
      // A Mode that is not a whole number becomes -1, which fails the check for 3 below.
      if (key == "Mode") mode = static_cast<int>(formats::integer(value).value_or(-1));
      if (key == "PreviewTime") {
        // Milliseconds to seconds: 45000 becomes 45. A negative time leaves the preview unset.
        if (auto ms = formats::number(value); ms && *ms >= 0) song.previewSeconds = *ms / 1000;
      }
    } else if (section == "Metadata") {
      if (key == "Title") song.title = value;
      if (key == "TitleUnicode") titleUnicode = value;
      if (key == "Artist") song.artist = value;
      if (key == "ArtistUnicode") artistUnicode = value;
      if (key == "Version") chart.name = value;
    } else if (section == "Difficulty") {
      if (key == "CircleSize") {
        const auto keys = formats::number(value);
        if (keys && *keys >= 1 && *keys <= 18) chart.keys = static_cast<int>(std::lround(*keys));
      }
      if (key == "OverallDifficulty") chart.meter = formats::number(value).value_or(0);
    }
  }
  if (mode != 3) {
    error = "not an osu!mania beatmap (Mode is " + std::to_string(mode) + ", not 3)";
    return std::nullopt;
  }
  if (chart.keys < 1) {
    error = "no key count (CircleSize of 1 to 18)";
    return std::nullopt;
  }
  if (song.title.empty()) song.title = titleUnicode;
  if (song.artist.empty()) song.artist = artistUnicode;
  if (chart.name.empty()) chart.name = std::to_string(chart.keys) + "K";
  for (auto line : objects) {
    // x,y,time,type,hitSound,... ; x picks the column, time is in ms from the audio's start.
    const auto parts = formats::split(line, ',');
    const auto x = parts.size() >= 4 ? formats::number(parts[0]) : std::nullopt;
    const auto ms = parts.size() >= 4 ? formats::number(parts[2]) : std::nullopt;
    // A negative time within the limit passes here; finishChart drops it later with its own
    // warning.
    if (!x || !ms || *x < 0 || *x > 512 || std::fabs(*ms) > kMaxNoteSeconds * 1000) {
      ++badObjects;
      continue;
    }
    // With 4 keys each column is 128 wide: x = 192 gives 1.5, so lane 1. x = 512 gives 4, which
    // the min below brings back to lane 3.
    const int lane = static_cast<int>(std::floor(*x * chart.keys / 512));
    chart.notes.push_back({*ms / 1000, std::min(lane, chart.keys - 1)});
    // Stops one note past the limit, not at it, so that finishChart can still see that the chart
    // is too big.
    if (chart.notes.size() > kMaxChartNotes) break;
  }
  if (badObjects > 0) {
    song.warnings.push_back(std::to_string(badObjects) +
                            " objects with a column out of range or no time dropped");
  }
  // Read before the chart is moved away, and before finishChart shortens the name.
  const int named = rankFromName(chart.name);
  song.charts.push_back(std::move(chart));
  if (!formats::finishSong(song, error)) return std::nullopt;
  // finishSong returns true only with a chart left, so front() exists.
  auto& kept = song.charts.front();
  kept.rank = named >= 0 ? named : rankFromDensity(kept);
  return song;
}

}  // namespace kes
