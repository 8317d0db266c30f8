#pragma once
// Subcommands of kestrune-chart that live in their own files.
#include <cstdint>
#include <string>
#include <vector>

namespace kes {

// Writes a level's track, with a click on each chart note when asked. Returns the exit code.
int runRender(int level, const std::string& file, bool clicks);
// Writes one of the game's sounds, named as the game names it, as a WAV file.
int runSound(const std::string& name, const std::string& file);
// Prints the figures of the level tracks (all when `levels` is empty), one JSON line each.
int runMusicStats(std::vector<int> levels);
// The sample of every note of a level's built-in chart.
std::vector<std::int64_t> noteSamples(int level);

// The song library (`song add|list|show|remove`); `dataDir` empty for the game's own folder.
int runSongAdd(const std::vector<std::string>& paths, const std::string& dataDir,
               const std::vector<std::string>& picks);
int runSongList(const std::string& dataDir);
int runSongShow(const std::string& id, const std::string& dataDir, bool asJson);
int runSongRemove(const std::string& id, const std::string& dataDir);
// Makes a song's charts again from its audio (every difficulty, or the one named).
int runSongRechart(const std::string& id, const std::string& difficulty,
                   const std::string& dataDir);

// Made charts: `autochart` from an audio file (every difficulty, or one), printed as a summary,
// as JSON lines or written as chart text; `autochart-eval` against the built-in charts.
int runAutochart(const std::string& audio, const std::string& difficulty, bool asJson,
                 const std::string& out);
int runAutochartEval(const std::vector<std::string>& folders);

// How well made note times meet the due ones: each distinct time paired at most once, within
// `tolerance` seconds.
struct MatchFigures {
  long made = 0, due = 0, matched = 0;
  double precision = 0, recall = 0, f1 = 0;
};
MatchFigures matchTimes(const std::vector<double>& made, const std::vector<double>& due,
                        double tolerance);

}  // namespace kes
