// A song folder: its chart files, song.ini, audio, stems and cover, found by name.
#include <algorithm>
#include <map>
#include <set>

#include "songs/formats/formats.hpp"
#include "songs/formats/text.hpp"

namespace kes {

namespace {

// Goes by the name alone; the file's contents are not looked at.
bool isAudioName(std::string_view name) {
  static const std::set<std::string> kAudio{"wav", "flac", "ogg", "oga", "opus", "mp3"};
  return kAudio.contains(formats::extension(name));
}

bool isImageName(std::string_view name) {
  static const std::set<std::string> kImages{"png", "jpg", "jpeg", "bmp", "gif", "webp"};
  return kImages.contains(formats::extension(name));
}

// The folder's file names by their lower-case form.
class Names {
 public:
  explicit Names(const std::vector<std::string>& names) : all_(names) {
    // emplace keeps the first entry, so of two names that differ only in case the one listed first
    // is found.
    for (const auto& n : names) byLower_.emplace(formats::lower(n), n);
  }
  // The folder's own spelling of `name` (compared case-insensitively, '\' as '/'), or "".
  std::string find(std::string_view name) const {
    // The whole path is tried first and then its last part, so "Audio\Song.OGG" looks for
    // "audio/song.ogg" and then "song.ogg". The answer is in the folder's spelling because that is
    // the name the file reader is given.
    std::string key = formats::lower(formats::trim(name));
    std::replace(key.begin(), key.end(), '\\', '/');
    auto it = byLower_.find(key);
    if (it == byLower_.end()) it = byLower_.find(formats::lower(formats::baseName(key)));
    return it == byLower_.end() ? std::string() : it->second;
  }
  std::vector<std::string> withExtension(std::initializer_list<std::string_view> exts) const {
    std::vector<std::string> out;
    for (const auto& n : all_) {
      const auto ext = formats::extension(n);
      if (std::find(exts.begin(), exts.end(), ext) != exts.end()) out.push_back(n);
    }
    // Sorting makes the choice of file independent of the order in which the folder was listed.
    std::sort(out.begin(), out.end());
    return out;
  }
  const std::vector<std::string>& all() const { return all_; }

 private:
  std::vector<std::string> all_;
  std::map<std::string, std::string> byLower_;
};

// Only the last dot ends the stem: "Song.final.OGG" gives "song.final". Without a dot, rfind's
// npos keeps the whole name.
std::string stemOf(std::string_view name) {
  const std::string base(formats::baseName(name));
  return formats::lower(base.substr(0, base.rfind('.')));
}

// The first audio file (by name) whose name without its extension is `stem`.
std::string audioWithStem(const Names& names, std::string_view stem) {
  std::vector<std::string> found;
  for (const auto& n : names.all()) {
    // `stem` goes through stemOf too, so a full file name may be passed: "Song.mp3" finds
    // "song.ogg".
    if (isAudioName(n) && stemOf(n) == stemOf(stem)) found.push_back(n);
  }
  std::sort(found.begin(), found.end());
  return found.empty() ? std::string() : found.front();
}

// The starting values mean "not given": empty texts, a delay of 0 and a negative preview leave the
// song's own values alone.
struct SongIni {
  std::string title, artist;
  double delaySeconds = 0;
  double previewSeconds = -1;
};

// Section headers are not looked at, and a repeated key takes its last usable value. Times are in
// milliseconds, so "delay = -250" becomes -0.25 seconds; a number out of range is ignored without
// a warning.
SongIni readSongIni(std::string_view text) {
  SongIni ini;
  for (auto line : formats::lines(formats::withoutBom(text))) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const auto key = formats::lower(formats::trim(line.substr(0, eq)));
    const auto value = formats::trim(line.substr(eq + 1));
    if (key == "name") ini.title = value;
    if (key == "artist") ini.artist = value;
    if (key == "delay") {
      if (auto ms = formats::number(value); ms && std::abs(*ms) < 600000)
        ini.delaySeconds = *ms / 1000;
    }
    if (key == "preview_start_time") {
      if (auto ms = formats::number(value); ms && *ms >= 0 && *ms < 1e7)
        ini.previewSeconds = *ms / 1000;
    }
  }
  return ini;
}

// Moves the notes without checking where they land, so the caller has to run finishSong
// afterwards.
void shift(ImportedSong& song, double seconds) {
  for (auto& chart : song.charts) {
    for (auto& note : chart.notes) note.seconds += seconds;
  }
}

// Reads the first of `files` that reads, or the reason the last one did not.
std::optional<ImportedSong> firstReadable(const std::vector<std::string>& files,
                                          const FolderFileReader& readFile, std::string& error) {
  // Each failure overwrites `error`, and a later success does not clear it. Callers therefore have
  // to go by the returned song and not by whether `error` is empty.
  for (const auto& file : files) {
    const auto bytes = readFile(file);
    if (!bytes) {
      error = formats::oneLine(file) + ": cannot be read";
      continue;
    }
    if (auto song = readChartFile(file, *bytes, error)) return song;
  }
  return std::nullopt;
}

}  // namespace

// Tries one kind of chart after another, moving on only while no song has been read, so a broken
// .ssc still falls back to a .sm. Once a song is found, its audio and cover names are replaced by
// names the folder really holds.
std::optional<ImportedSong> readSongFolder(const std::vector<std::string>& fileNames,
                                           const FolderFileReader& readFile, std::string& error) {
  const Names names(fileNames);
  std::optional<ImportedSong> song;
  // This text survives only when no candidate file exists, since each failed read replaces it.
  error = "no chart file (.ssc, .sm, .osu, notes.mid, notes.chart or a recorder .txt)";
  const std::string ini = names.find("song.ini");
  if (auto ssc = names.withExtension({"ssc"}); !ssc.empty()) {
    song = firstReadable(ssc, readFile, error);
  }
  if (!song) {
    if (auto sm = names.withExtension({"sm"}); !sm.empty())
      song = firstReadable(sm, readFile, error);
  }
  if (!song) {
    std::optional<ImportedSong> merged;
    for (const auto& file : names.withExtension({"osu"})) {
      // Each beatmap is read on its own, so one that fails is skipped and the rest are still
      // merged.
      auto one = firstReadable({file}, readFile, error);
      if (!one) continue;
      if (!merged) {
        merged = std::move(one);
      } else {
        // Only the charts come over; title, audio and cover stay those of the first beatmap that
        // reads, in name order.
        for (auto& chart : one->charts) merged->charts.push_back(std::move(chart));
      }
    }
    song = std::move(merged);
    // Versions of a set may share a name: a second "Hard" becomes "Hard 2", for a player's pick.
    if (song) {
      std::map<std::string, int> seen;
      for (auto& chart : song->charts) {
        // Counted by lower-case name, because picks ignore case and stop at the first match:
        // "Hard", "hard", "Hard" become "Hard", "hard 2", "Hard 3".
        const int n = ++seen[formats::lower(chart.name)];
        if (n > 1) chart.name += " " + std::to_string(n);
      }
    }
  }
  if (!song) {
    auto fiveFret = names.withExtension({"mid", "midi"});
    // The .chart files are appended behind the MIDI ones, so they are reached only when no MIDI
    // file reads.
    for (const auto& chart : names.withExtension({"chart"})) fiveFret.push_back(chart);
    if (!fiveFret.empty()) song = firstReadable(fiveFret, readFile, error);
    if (song && !ini.empty()) {
      // An unreadable song.ini is passed over, and the song keeps what its chart file says.
      if (const auto text = readFile(ini)) {
        const SongIni values = readSongIni(*text);
        if (!values.title.empty()) song->title = formats::oneLine(values.title);
        if (!values.artist.empty()) song->artist = formats::oneLine(values.artist);
        if (values.previewSeconds >= 0) song->previewSeconds = values.previewSeconds;
        if (values.delaySeconds != 0) {
          // A positive delay puts the notes later: 150 moves them by 0.15 seconds. The reader's
          // own finishSong call saw the old times, so the moved notes go through it again, and a
          // refusal here ends the whole folder without trying the .txt files.
          shift(*song, values.delaySeconds);
          if (!formats::finishSong(*song, error)) return std::nullopt;
        }
      }
    }
  }
  if (!song) {
    if (auto txt = names.withExtension({"txt"}); !txt.empty())
      song = firstReadable(txt, readFile, error);
  }
  if (!song) return std::nullopt;

  // The audio the chart names, as the folder spells it; else the folder's one audio file.
  std::vector<std::string> audio;
  // A named file that is missing only adds a warning here; the song is refused later if no audio
  // turns up at all.
  for (const auto& named : song->audio) {
    if (auto found = names.find(named); !found.empty()) {
      audio.push_back(found);
    } else if (auto other = audioWithStem(names, formats::baseName(named)); !other.empty()) {
      audio.push_back(other);  // the same song in another audio format
    } else {
      song->warnings.push_back("the audio file \"" + named + "\" is not in the folder");
    }
  }
  if (song->format == "mid" || song->format == "chart") {
    for (const char* stem : {"guitar", "rhythm"}) {
      const auto n = audioWithStem(names, stem);
      // The chart may already name guitar.ogg as its audio; the search keeps that file from being
      // listed, and so mixed, twice.
      if (!n.empty() && std::find(audio.begin(), audio.end(), n) == audio.end()) audio.push_back(n);
    }
  }
  if (audio.empty()) {
    std::vector<std::string> all;
    for (const auto& n : names.all()) {
      if (isAudioName(n)) all.push_back(n);
    }
    std::sort(all.begin(), all.end());
    // With two or more unnamed audio files nothing tells which is the song, so none is taken and
    // the folder is refused below.
    if (all.size() == 1) audio = all;
  }
  if (audio.empty()) {
    error = "no audio file for the chart in the folder";
    return std::nullopt;
  }
  song->audio = audio;
  // A named cover that is not in the folder becomes empty, which lets the usual names below be
  // tried.
  const std::string cover = song->cover.empty() ? std::string() : names.find(song->cover);
  song->cover = cover;
  if (song->cover.empty()) {
    // The order of the stems outranks the order of the files, so album.png wins over bg.jpg
    // wherever it is listed.
    for (const char* stem : {"album", "cover", "folder", "jacket", "label", "bg", "background"}) {
      for (const auto& n : names.all()) {
        if (isImageName(n) && stemOf(n) == stem) {
          song->cover = n;
          break;
        }
      }
      if (!song->cover.empty()) break;
    }
  }
  return song;
}

// The set both sorts the folders and drops repeats: "a/notes.mid" and "a/song.ini" give "a" once,
// and "song.sm" at the top gives "". A .txt alone does not mark a folder, as it may be any text.
std::vector<std::string> songFoldersIn(const std::vector<std::string>& paths) {
  std::set<std::string> folders;
  for (const auto& path : paths) {
    const auto base = formats::baseName(path);
    const auto ext = formats::extension(base);
    if ((isChartFileName(base) && ext != "txt") || formats::lower(base) == "song.ini") {
      const auto slash = path.rfind('/');
      folders.insert(slash == std::string::npos ? std::string() : path.substr(0, slash));
    }
  }
  return {folders.begin(), folders.end()};
}

}  // namespace kes
