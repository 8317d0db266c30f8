#pragma once
// The player's own songs: `<data folder>/songs/<id>/`, one folder per song, named by a hash of
// its audio. A folder holds the audio as given (stems as given), a chart file per difficulty in
// the game's chart text, `song.ini` (what the song is and where each chart came from), the
// cover if one was given, and `records.ini` (the song's records). The desktop's file drop, the
// browser's picker and `kestrune-chart song` all add through SongLibrary::add. A song is built
// in a temporary folder beside the others and renamed into place whole, so a refused or failed
// song leaves the library as it was. No SDL here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media.hpp"
#include "songs/audio.hpp"

namespace kes {

// The difficulties of a song, in the game's order and words ("EASY", "HARD", "INSANE").
inline constexpr int kSongDifficulties = 3;
inline constexpr std::array<const char*, kSongDifficulties> kSongDifficultyNames = {"EASY", "HARD",
                                                                                    "INSANE"};
// 0, 1 or 2 for "EASY", "HARD", "INSANE"; nothing for any other text.
std::optional<int> songDifficulty(const std::string& name);

// One note of a user song: when it is due, in seconds from the first sample of the decoded
// audio, and its lane, 1 (leftmost) to 5. Notes of one chart are in time order; a chord is
// several notes with one time.
struct SongNote {
  double seconds = 0;
  int lane = 1;
};

// A song's sound charted where it was decoded, in place of its samples: its length and the
// chart maker's notes of each difficulty (empty where it made none).
struct ChartedSound {
  std::size_t frames = 0;  // at kSampleRate
  std::array<std::vector<SongNote>, kSongDifficulties> notes;
};

// Where a difficulty's chart came from: the reader's format ("sm", "ssc", "osu", "mid",
// "chart", "kestrune"), "recorder" (recorded in the game), "made" (the chart maker), or empty
// when the song has none for it.
struct SongChartInfo {
  std::string file;    // the chart file in the song's folder ("EASY.txt"), empty when none
  std::string source;  // as above
  std::string name;    // the chart's own name in its source ("Hard", "[Insane]"), may be empty
  std::size_t notes = 0;
  int lanes = 0;  // lanes it plays on: 3, 4 or 5 (its own key count, folded); 0 when none
};

struct SongInfo {
  std::string id;  // 12 lower-case hex digits
  std::string title, artist;
  double seconds = 0;                // length of the decoded audio
  double offset = 0;                 // seconds added to every note time when it was read
  std::vector<std::string> audio;    // the stored audio files: the song, then its stems
  std::vector<std::string> sources;  // the files the song was added from, as named then
  std::string cover;                 // the stored cover file, empty when none
  std::array<SongChartInfo, kSongDifficulties> charts;
};

// A file whose bytes stay where the front end keeps them (the browser's picked audio file, its
// blob read a slice at a time): the add never holds them. Its size and its id (songId of its
// bytes, computed where they lie) stand in for them; `handle` names it to the front end.
struct HeldFile {
  std::uint64_t size = 0;
  std::string id;
  int handle = 0;
};

// One file given to `add`: its name (a relative path inside the song, "pack/song/x.sm", or a
// bare name) and its bytes, or, for a held file, nothing of them here.
struct SongFile {
  std::string name;
  std::string bytes;
  std::shared_ptr<const HeldFile> held = nullptr;
};

// What `add` is given: paths on this machine (an audio file, a song folder or a folder of
// song folders, a .zip or .osz archive), or files in memory (the browser's picker), which
// form one folder. Each input may give several songs (a pack, an archive of songs).
struct SongInput {
  std::filesystem::path path;   // set for a path
  std::vector<SongFile> files;  // else these files
  static SongInput fromPath(std::filesystem::path p) { return SongInput{std::move(p), {}}; }
  static SongInput fromFiles(std::vector<SongFile> f) { return SongInput{{}, std::move(f)}; }
};

// Charts a difficulty from the song's audio when its own files give none: the chart maker's
// hook. Returns the notes, or nothing to leave the difficulty without a chart.
using SongChartMaker =
    std::function<std::optional<std::vector<SongNote>>(const Pcm& audio, int difficulty)>;

struct AddOptions {
  // Per difficulty, the name of the source chart to take ("Challenge", "[Hard]"), overriding
  // the rule that picks one; empty for the rule.
  std::array<std::string, kSongDifficulties> chart;
  SongChartMaker maker;  // may be empty
  // Where a song's audio files go when not into its folder (the browser keeps them in a store
  // of its own, out of its in-memory files): called for each with the song's id, the stored
  // file name and the file given (its bytes, or the held file), before the song is put in
  // place; false with the reason refuses the song. Empty: the audio is written into the
  // song's folder (a held file cannot be: the song is refused).
  std::function<bool(const std::string& id, const std::string& file, const SongFile& given,
                     std::string* why)>
      keepAudio;
};

// What became of one song found in the inputs.
struct AddResult {
  std::optional<SongInfo> song;       // the song added
  std::string error;                  // or one line naming the file and the reason it was refused
  std::vector<std::string> warnings;  // what of an added song's files was skipped or mended
};

class SongLibrary {
 public:
  // `dataDir` is the game's data folder; the songs live in its "songs" folder, made when the
  // first song is added. `decoder` reads the audio (may be null where audio is handed in
  // decoded: then songs cannot be added or played from files).
  SongLibrary(const std::filesystem::path& dataDir, std::shared_ptr<const AudioDecoder> decoder);

  const std::filesystem::path& folder() const { return songsDir_; }

  // Every song in the library, by title (then id). Folders that are not whole songs (a
  // temporary folder of an add under way, a damaged song.ini) are left out.
  std::vector<SongInfo> list() const;
  std::optional<SongInfo> find(const std::string& id) const;

  // Adds every song found in the inputs: per song a result, in the order found. An input in
  // which no song is found gives one refusal.
  std::vector<AddResult> add(const std::vector<SongInput>& inputs,
                             const AddOptions& options = {}) const;

  // Removes a song, its charts and records with it. False with the reason when it fails.
  bool remove(const std::string& id, std::string* error = nullptr) const;

  // The notes of a difficulty (0-2), empty when it has no chart.
  std::vector<SongNote> notes(const std::string& id, int difficulty) const;

  // Replaces a difficulty's chart with one recorded in the game: `chartText` is the recorder's
  // file text. The song.ini then names "recorder" as its source. False with the reason when the
  // text is no chart or the write fails (the old chart is kept then).
  // Replaces a difficulty's chart with notes made by the chart maker (`song rechart`): the
  // song.ini then names "made" as its source. False with the reason when the write fails.
  bool saveMadeChart(const std::string& id, int difficulty, const std::vector<SongNote>& notes,
                     std::string* error = nullptr) const;
  bool saveChart(const std::string& id, int difficulty, const std::string& chartText,
                 std::string* error = nullptr) const;

  // The decoded audio of a song, its stems mixed in. Safe on a worker thread.
  DecodedAudio audio(const std::string& id) const;

  // The best score of a difficulty (0 when none), and raising it. saveRecord writes the song's
  // records.ini atomically; false with the reason when the write fails.
  double record(const std::string& id, int difficulty) const;
  bool saveRecord(const std::string& id, int difficulty, double score,
                  std::string* error = nullptr) const;

 private:
  std::filesystem::path songsDir_;
  std::shared_ptr<const AudioDecoder> decoder_;
};

// The id of a song: 12 hex digits of a 64-bit FNV-1a hash of its audio file's bytes.
std::string songId(std::string_view audioBytes);

// The same id taken a piece at a time, for a file read in slices: the pieces in order give
// what songId gives for their bytes together.
class SongIdHash {
 public:
  void add(std::string_view bytes);
  std::string id() const;

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

// Where the game keeps its data when no folder is given (as the desktop game finds it):
// $XDG_DATA_HOME or ~/.local/share, or %APPDATA% on Windows, then "Morrowgale Games/The
// Kestrune".
std::filesystem::path defaultDataDir();

}  // namespace kes
