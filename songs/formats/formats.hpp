#pragma once
// Charts made for other rhythm games (and the game's own recorder files), read into one form:
// note times in seconds from the first sample of the song's audio, lanes of the chart's own
// key count, chords kept. Each reader is a pure function from a file's bytes; none of them
// touches the file system, so the chart tool, the desktop's file drop, the browser's picker
// and the fuzzers all run the same code.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

// How a chart's own file rates it, easiest first.
enum ChartRank : int {
  kRankBeginner = 0,
  kRankEasy = 1,
  kRankMedium = 2,
  kRankHard = 3,
  kRankChallenge = 4,  // also Expert, Insane and the like
};

struct ImportedNote {
  double seconds;  // from the first sample of the song's audio
  int lane;        // 0-based, below the chart's key count
};

struct ImportedChart {
  std::string name;  // the difficulty's name in its file ("Hard", "Expert", a beatmap's version)
  int rank = kRankMedium;
  int keys = 4;                     // lanes of the chart as made
  double meter = 0;                 // the file's own rating where it gives one (0 otherwise)
  std::vector<ImportedNote> notes;  // sorted by time, then lane; no two alike
};

struct ImportedSong {
  std::string format;  // "sm", "ssc", "osu", "mid", "chart", "recorder"
  std::string title, artist;
  std::vector<std::string> audio;  // file names in the song's folder; several are stems mixed
  std::string cover;               // file name of the cover image, or empty
  double previewSeconds = -1;      // where a preview of the song starts, or -1
  std::vector<ImportedChart> charts;
  std::vector<std::string> warnings;  // what was skipped or mended, in words
};

// Refusal limits: a chart file larger than this is not read, and no chart keeps more notes.
inline constexpr std::size_t kMaxChartFileBytes = 32u << 20;
inline constexpr std::size_t kMaxChartNotes = 100000;
// At most this many notes in any one second of a chart: a denser one is refused.
inline constexpr std::size_t kMaxNotesPerSecond = 200;
// Notes later than this in the song are dropped (an hour and a half).
inline constexpr double kMaxNoteSeconds = 5400;

// True when the file name's extension is one readChartFile reads (.sm .ssc .osu .mid .midi
// .chart .txt), case-insensitively.
bool isChartFileName(std::string_view fileName);

// Reads one chart file, choosing the reader by the name's extension. On a refusal, nothing is
// returned and `error` holds one line that starts with the file name and says why. A song
// with no playable chart is refused; a chart that is partly bad keeps what is sound and says
// what was dropped in `warnings`.
std::optional<ImportedSong> readChartFile(std::string_view fileName, std::string_view bytes,
                                          std::string& error);

// The readers themselves (readChartFile's choices). `error` as above, without the file name.
std::optional<ImportedSong> readSimfile(std::string_view text, bool ssc, std::string& error);
std::optional<ImportedSong> readOsuBeatmap(std::string_view text, std::string& error);
std::optional<ImportedSong> readFiveFretMidi(std::string_view bytes, std::string& error);
std::optional<ImportedSong> readFiveFretChart(std::string_view text, std::string& error);
std::optional<ImportedSong> readRecorderChart(std::string_view text, std::string& error);

// Reads a file of a song folder by its name; nothing when it cannot be read.
using FolderFileReader = std::function<std::optional<std::string>(const std::string& name)>;

// Reads a song folder given the names of its files (no sub-folders) and a way to read each.
// Chooses the chart files (a .ssc before a .sm of the same song; every .osu, their charts
// merged, the audio of the first; notes.mid before notes.chart with song.ini; else one
// recorder .txt), fills title, artist and offset from song.ini where there is one, and finds
// the audio (with guitar/rhythm stems) and the cover among the names, case-insensitively.
// A song whose audio file is not among the names is refused.
std::optional<ImportedSong> readSongFolder(const std::vector<std::string>& fileNames,
                                           const FolderFileReader& readFile, std::string& error);

// The folders among `paths` ('/'-separated, as an archive's entries) that hold a song: a
// chart file or a song.ini. "" stands for the top.
std::vector<std::string> songFoldersIn(const std::vector<std::string>& paths);

// The game's difficulties, in the order of chooseCharts' answer.
inline constexpr int kDifficulties = 3;
inline constexpr const char* kDifficultyNames[kDifficulties] = {"EASY", "HARD", "INSANE"};

// A player's choice of chart for one difficulty ("HARD=Expert"): the difficulty's name and the
// chart's name, both matched case-insensitively.
struct ChartPick {
  std::string difficulty;
  std::string chart;
};

// A pick as written on a command line, "DIFFICULTY=NAME" (the name may hold '=' and spaces);
// nothing, with one line in `error`, when the difficulty is not EASY, HARD or INSANE or the
// name is empty.
std::optional<ChartPick> parseChartPick(std::string_view text, std::string& error);

// The chart index of each difficulty (EASY, HARD, INSANE), -1 where none fits. Only charts of
// the song's main key count take part (4 keys first, then 5, then 3, then the most common).
// EASY: the easiest chart rated Beginner or Easy. INSANE: the hardest rated Challenge, else
// the hardest of all. HARD: the hardest rated Medium or Hard that INSANE did not take, else
// INSANE's own if it is rated so. "Easiest" and "hardest" order by rank, then meter, then note
// count. `picks` override any difficulty by chart name; an unknown name or difficulty is an
// error (nothing returned).
std::optional<std::vector<int>> chooseCharts(const std::vector<ImportedChart>& charts,
                                             const std::vector<ChartPick>& picks,
                                             std::string& error);

// Lanes a chart of `keys` keys plays on: 3, 4 and 5 keys as they are; 1 and 2 keys spread
// over 3 lanes; 6 keys and more folded onto 5.
int playLanes(int keys);
// The play lane (0-based, below playLanes(keys)) of a chart's lane: 1:1 for 3-5 keys; one
// key in the middle lane, two keys on the outer lanes; 6+ keys by lane * 4 / (keys - 1)
// rounded to the nearest lane, halves toward the middle, so the folding is mirror-symmetric.
int playLane(int lane, int keys);
// The chart on its play lanes: keys = playLanes(keys), notes that fold onto one lane at one
// time kept once.
ImportedChart foldedChart(const ImportedChart& chart);

}  // namespace kes
