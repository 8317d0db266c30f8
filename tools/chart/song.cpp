// kestrune-chart song: the player's song library from the command line.
#include <iostream>
#include <nlohmann/json.hpp>

#include "game/made_charts.hpp"
#include "songs/library.hpp"
#include "songs/sndfile_decoder.hpp"
#include "tools/chart/commands.hpp"

namespace kes {
namespace {

// Builds the object that add, list, show and rechart all print. ordered_json keeps keys in the
// order they are assigned here, so moving an assignment changes the printed order.
nlohmann::ordered_json songJson(const SongInfo& s) {
  nlohmann::ordered_json j;
  j["id"] = s.id;
  j["title"] = s.title;
  j["artist"] = s.artist;
  // Rounded to whole milliseconds: 12.34567 becomes 12345.67, rounds to 12346 and is written as
  // 12.346.
  j["seconds"] = std::round(s.seconds * 1000.0) / 1000.0;
  for (int d = 0; d < kSongDifficulties; ++d) {
    const SongChartInfo& c = s.charts[static_cast<std::size_t>(d)];
    nlohmann::ordered_json cj;
    cj["notes"] = c.notes;
    // An empty source marks a difficulty without a chart. It is written as null and its lanes are
    // left out, while the note count is written either way.
    cj["source"] =
        c.source.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(c.source);
    if (!c.name.empty()) cj["name"] = c.name;
    if (!c.source.empty()) cj["lanes"] = c.lanes;
    j[kSongDifficultyNames[static_cast<std::size_t>(d)]] = cj;
  }
  return j;
}

// An empty dataDir selects the default folder. Each call builds a new library object, so a command
// that needs several steps on one library keeps the result in a variable.
SongLibrary library(const std::string& dataDir) {
  return SongLibrary(dataDir.empty() ? defaultDataDir() : std::filesystem::path(dataDir),
                     makeSndfileDecoder());
}

}  // namespace

int runSongAdd(const std::vector<std::string>& paths, const std::string& dataDir,
               const std::vector<std::string>& picks) {
  AddOptions options;
  options.maker = makeSongChartMaker();
  for (const std::string& p : picks) {
    // The first '=' splits the pick, so a chart name may itself hold one. With "HARD=abc", eq is
    // 4, the difficulty is read from "HARD" and the name is "abc".
    const auto eq = p.find('=');
    const auto d = eq == std::string::npos ? std::nullopt : songDifficulty(p.substr(0, eq));
    // Without '=' d is empty and the test ends there, before eq + 1 is looked at. "HARD=" has eq 4
    // and size 5, so an empty name is refused as well.
    if (!d || eq + 1 >= p.size()) {
      std::cerr << "kestrune-chart: --chart takes DIFFICULTY=NAME (EASY, HARD or INSANE), not " << p
                << "\n";
      return 2;
    }
    // Picking the same difficulty twice keeps the later name.
    options.chart[static_cast<std::size_t>(*d)] = p.substr(eq + 1);
  }
  std::vector<SongInput> inputs;
  inputs.reserve(paths.size());
  for (const std::string& p : paths) inputs.push_back(SongInput::fromPath(p));
  int rc = 0;
  // One song that fails does not hide the others: each result is reported, and a single failure
  // makes the exit code 1. Code 2 is kept for a malformed --chart.
  for (const AddResult& r : library(dataDir).add(inputs, options)) {
    for (const std::string& w : r.warnings) std::cerr << w << "\n";
    if (r.song) {
      std::cout << songJson(*r.song).dump() << "\n";
    } else {
      std::cerr << r.error << "\n";
      rc = 1;
    }
  }
  return rc;
}

int runSongList(const std::string& dataDir) {
  for (const SongInfo& s : library(dataDir).list()) std::cout << songJson(s).dump() << "\n";
  return 0;
}

int runSongShow(const std::string& id, const std::string& dataDir, bool asJson) {
  const SongLibrary lib = library(dataDir);
  const auto song = lib.find(id);
  if (!song) {
    std::cerr << "no song " << id << " in the library\n";
    return 1;
  }
  if (!asJson) {
    std::cout << song->title << (song->artist.empty() ? "" : " - " + song->artist) << " ("
              << song->id << "), " << song->seconds << " s\n";
    for (int d = 0; d < kSongDifficulties; ++d) {
      const SongChartInfo& c = song->charts[static_cast<std::size_t>(d)];
      std::cout << "  " << kSongDifficultyNames[static_cast<std::size_t>(d)] << ": "
                << (c.source.empty() ? "no chart"
                                     : std::to_string(c.notes) + " notes (" + c.source + ")")
                << "\n";
    }
    return 0;
  }
  // Starts from the same object as the other commands, then replaces each difficulty's note count
  // with the notes themselves, as pairs of seconds and lane.
  nlohmann::ordered_json j = songJson(*song);
  for (int d = 0; d < kSongDifficulties; ++d) {
    nlohmann::ordered_json notes = nlohmann::ordered_json::array();
    for (const SongNote& n : lib.notes(id, d))
      notes.push_back({std::round(n.seconds * 1e6) / 1e6, n.lane});
    // Assigning to a key that songJson already made keeps its place, so "notes" still comes first
    // within the difficulty.
    j[kSongDifficultyNames[static_cast<std::size_t>(d)]]["notes"] = notes;
  }
  std::cout << j.dump() << "\n";
  return 0;
}

int runSongRechart(const std::string& id, const std::string& difficulty,
                   const std::string& dataDir) {
  // An empty difficulty means all three, given as indices into kSongDifficultyNames. The list is
  // written out, so it has to follow kSongDifficulties if that changes.
  std::vector<int> which = {0, 1, 2};
  if (!difficulty.empty()) {
    const auto d = songDifficulty(difficulty);
    if (!d) {
      std::cerr << "kestrune-chart: --difficulty " << difficulty << ": EASY, HARD or INSANE\n";
      return 2;
    }
    which = {*d};
  }
  // The difficulty is checked before the library is opened, so a wrong name returns 2 whatever the
  // library holds.
  const SongLibrary lib = library(dataDir);
  if (!lib.find(id)) {
    std::cerr << "no song " << id << " in the library\n";
    return 1;
  }
  const DecodedAudio audio = lib.audio(id);
  if (!audio.pcm) {
    std::cerr << id << ": " << audio.error << "\n";
    return 1;
  }
  const SongChartMaker maker = makeSongChartMaker();
  // Each chart is saved before the next one is made. A failure returns at once, leaving the
  // difficulties already saved with their new charts.
  for (int d : which) {
    const auto notes = maker(*audio.pcm, d);
    std::string error;
    // Nothing to hit keeps the chart the song has.
    if (!notes) {
      std::cerr << id << ": " << kSongDifficultyNames[static_cast<std::size_t>(d)]
                << ": no notes made, the chart is kept\n";
      return 1;
    }
    if (!lib.saveMadeChart(id, d, *notes, &error)) {
      std::cerr << error << "\n";
      return 1;
    }
  }
  // The song is looked up again after the saves, so the printed line is built from a fresh lookup
  // rather than one made before them.
  std::cout << songJson(*lib.find(id)).dump() << "\n";
  return 0;
}

int runSongRemove(const std::string& id, const std::string& dataDir) {
  std::string error;
  if (!library(dataDir).remove(id, &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::cout << "removed " << id << "\n";
  return 0;
}

}  // namespace kes
