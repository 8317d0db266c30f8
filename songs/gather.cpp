/*
 * Turns one input of an add into songs with their audio, cover, notes and sources. findSongs first
 * settles where the files are held: read from disk, copied so that archives can be opened, or left
 * in the caller's vector. It then has the chart readers, where built in, build a song from each
 * song folder and makes a song of each audio file left over. The songs point into that vector of
 * files, so archives are opened before grouping and the vector must not change afterwards. A
 * refused song carries its own error, so the rest go on.
 */
#include "songs/gather.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "songs/store.hpp"
#if KES_SONG_FORMATS
#include "songs/formats/archive.hpp"
#include "songs/formats/formats.hpp"
#endif

namespace kes {
namespace {

std::string lowerExtension(const std::string& name) {
  const auto slash = name.find_last_of('/');
  const auto dot = name.find_last_of('.');
  // A dot before the last slash belongs to a folder, so "pack.v2/readme" has no extension, while
  // "a/Song.OGG" gives "ogg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A name as the song's folder keeps it: its own characters where they are plain, so that no
// name can reach outside the folder or trouble another system.
std::string storedName(const std::string& name) {
  std::string out;
  for (const char c : baseName(name))
    out +=
        std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ? c : '_';
  if (out.empty() || out.front() == '.') out.insert(out.begin(), '_');
  return out.substr(0, 80);
}

std::string stem(const std::string& name) {
  std::string b = baseName(name);
  const auto dot = b.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? b : b.substr(0, dot);
}

// Reads the files under a folder (links not followed), names relative to it with '/'.
bool readFolder(const std::filesystem::path& root, std::vector<SongFile>& files,
                std::string& error) {
  std::error_code ec;
  std::uintmax_t total = 0;
  std::filesystem::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto status = it->symlink_status(ec);
    // A link reports its own type here, so it is passed over, as is an entry whose status cannot
    // be read; increment() then sets ec afresh.
    if (ec || !std::filesystem::is_regular_file(status)) continue;
    if (files.size() >= kMaxInputFiles) {
      error = "more than " + std::to_string(kMaxInputFiles) + " files";
      return false;
    }
    const auto size = it->file_size(ec);
    // ec is tested first because a failed file_size gives no usable size. The total grows only by
    // sizes already within the one-file limit, so it cannot overflow.
    if (ec || size > kMaxInputFileBytes || (total += size) > kMaxInputBytes) {
      error = ec ? ec.message() : "more than " + std::to_string(kMaxInputBytes >> 30) + " GB";
      return false;
    }
    SongFile f;
    // generic_string writes '/' on every platform, which folderOf and baseName rely on to split
    // names.
    f.name = it->path().lexically_relative(root).generic_string();
    std::string why;
    if (!readWholeFile(it->path(), kMaxInputFileBytes, f.bytes, &why)) {
      error = f.name + ": " + why;
      return false;
    }
    files.push_back(std::move(f));
  }
  // The loop also ends when the folder cannot be opened or the walk breaks off; ec tells that from
  // a finished walk.
  if (ec) {
    error = ec.message();
    return false;
  }
  return true;
}

}  // namespace

bool isAudioFileName(const std::string& name) {
  static const char* kAudio[] = {"wav", "flac", "ogg", "oga", "opus", "mp3"};
  const std::string ext = lowerExtension(name);
  return std::any_of(std::begin(kAudio), std::end(kAudio), [&](const char* a) { return ext == a; });
}

std::string FoundSong::originOf(const SongFile& file) const {
  return folder + (folder.empty() ? "" : "/") + baseName(file.name);
}

namespace {

std::string lowerText(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Without the formats no name counts as an archive, so findSongs lends files given in memory
// without copying them.
bool isArchive(const std::string& name) {
#if KES_SONG_FORMATS
  return isArchiveFileName(name);
#else
  (void)name;
  return false;
#endif
}

// Replaces every archive among the files by its entries, under the archive's own name as a
// folder ("pack.osz/map.osu"). Archives inside archives are not opened.
bool openArchives(std::vector<SongFile>& files, std::string& error) {
#if KES_SONG_FORMATS
  // Built aside and put in place at the end. After a failure the given files are partly moved
  // from, so the caller must discard them, as findSongs does.
  std::vector<SongFile> out;
  for (SongFile& f : files) {
    if (!isArchive(f.name)) {
      out.push_back(std::move(f));
      continue;
    }
    std::string why;
    auto entries = readZip(f.bytes, ArchiveLimits{}, why);
    if (!entries) {
      error = f.name + ": " + why;
      return false;
    }
    for (ArchiveEntry& e : *entries) {
      if (isArchive(e.name)) continue;
      out.push_back({f.name + "/" + e.name, std::move(e.bytes)});
    }
    if (out.size() > kMaxInputFiles) {
      error = f.name + ": more than " + std::to_string(kMaxInputFiles) + " files";
      return false;
    }
  }
  files = std::move(out);
#else
  (void)files;
  (void)error;
#endif
  return true;
}

// A song of its own for an audio file that is in no song folder, named after its file.
FoundSong loneAudio(const SongFile& f, const std::string& base) {
  FoundSong s;
  s.folder = base;
  const std::string inner = folderOf(f.name);
  if (!inner.empty()) s.folder += (s.folder.empty() ? "" : "/") + inner;
  // originOf reads the folder, so that must be complete by now: base "/m" and file "pack/a.ogg"
  // give folder "/m/pack" and origin "/m/pack/a.ogg".
  s.origin = s.originOf(f);
  s.info.title = stem(f.name);
  s.info.audio.push_back(storedName(f.name));
  s.info.sources.push_back(f.name);
  s.audio.push_back(&f);
  return s;
}

#if KES_SONG_FORMATS
// The song in one folder of the files, read by the chart readers.
FoundSong folderSong(const std::vector<SongFile>& files, const std::string& folder,
                     const std::string& base, const AddOptions& options) {
  FoundSong s;
  s.folder = base + (base.empty() || folder.empty() ? "" : "/") + folder;
  s.origin = s.folder.empty() ? std::string("the files given") : s.folder;
  // emplace keeps the first file of a name: of "A.ogg" and "a.ogg", byLower holds the one that
  // comes earlier in the files, while byName holds both.
  std::map<std::string, const SongFile*> byName, byLower;
  for (const SongFile& f : files)
    if (folderOf(f.name) == folder) {
      byName.emplace(baseName(f.name), &f);
      byLower.emplace(lowerText(baseName(f.name)), &f);
    }
  std::vector<std::string> names;
  names.reserve(byName.size());
  for (const auto& [name, file] : byName) names.push_back(name);
  // A chart may name a file in another case or with a path. The exact name is tried first, then
  // the bare name in lower case, so "snd/Song.OGG" finds "song.ogg".
  auto lookUp = [&](const std::string& name) -> const SongFile* {
    if (auto it = byName.find(name); it != byName.end()) return it->second;
    if (auto it = byLower.find(lowerText(baseName(name))); it != byLower.end()) return it->second;
    return nullptr;
  };
  std::string error;
  auto song = readSongFolder(
      names,
      [&](const std::string& name) -> std::optional<std::string> {
        if (const SongFile* f = lookUp(name)) return f->bytes;
        return std::nullopt;
      },
      error);
  // The refusal goes into the song rather than to the caller, so the other songs of the input are
  // still built.
  if (!song) {
    s.error = s.origin + ": " + error;
    return s;
  }
  std::vector<ChartPick> picks;
  for (int d = 0; d < kSongDifficulties; ++d)
    if (!options.chart[static_cast<std::size_t>(d)].empty())
      picks.push_back({kSongDifficultyNames[static_cast<std::size_t>(d)],
                       options.chart[static_cast<std::size_t>(d)]});
  const auto chosen = chooseCharts(song->charts, picks, error);
  if (!chosen) {
    s.error = s.origin + ": " + error;
    return s;
  }
  // Without a title in the chart the folder's name serves; files at the top have no folder name,
  // so the first audio file's name is used.
  s.info.title = song->title.empty()
                     ? (folder.empty() ? stem(song->audio.front()) : baseName(folder))
                     : song->title;
  s.info.artist = song->artist;
  for (const std::string& a : song->audio) {
    const SongFile* f = lookUp(a);
    if (!f) {
      s.error = s.origin + ": its audio " + a + " is not among its files";
      return s;
    }
    s.audio.push_back(f);
    s.info.audio.push_back(storedName(f->name));
  }
  // A missing cover is left out, where missing audio refuses the song. The stored name keeps only
  // the extension, in lower case: "BG.JPG" becomes "cover.jpg".
  if (!song->cover.empty() && (s.cover = lookUp(song->cover)))
    s.info.cover =
        "cover" + (lowerExtension(s.cover->name).empty() ? std::string()
                                                         : "." + lowerExtension(s.cover->name));
  for (const auto& [name, file] : byName)
    if (isChartFileName(name) || isAudioFileName(name) || file == s.cover)
      s.info.sources.push_back(file->name);
  for (int d = 0; d < kSongDifficulties; ++d) {
    const int index = (*chosen)[static_cast<std::size_t>(d)];
    if (index < 0) continue;
    const ImportedChart chart = foldedChart(song->charts[static_cast<std::size_t>(index)]);
    std::vector<SongNote> notes;
    notes.reserve(chart.notes.size());
    // The chart's lanes count from 0 and a SongNote's from 1, so lane 0 becomes 1. They are the
    // lanes foldedChart leaves, not those of the source.
    for (const ImportedNote& n : chart.notes) notes.push_back({n.seconds, n.lane + 1});
    SongChartInfo& c = s.info.charts[static_cast<std::size_t>(d)];
    c.source = song->format;
    c.name = chart.name;
    c.lanes = chart.keys;
    s.charts[static_cast<std::size_t>(d)] = std::move(notes);
  }
  for (const std::string& w : song->warnings) s.warnings.push_back(s.origin + ": " + w);
  return s;
}
#endif

}  // namespace

std::optional<FoundSongs> findSongs(const SongInput& input, const AddOptions& options,
                                    std::string& error) {
  (void)options;
  FoundSongs out;
  const std::string given = input.path.empty() ? std::string() : input.path.string();
  std::string base;  // what the files' names are relative to, for messages
  if (!input.path.empty()) {
    std::error_code ec;
    const auto status = std::filesystem::status(input.path, ec);
    if (std::filesystem::is_directory(status)) {
      if (!readFolder(input.path, out.files, error)) {
        error = given + ": " + error;
        return std::nullopt;
      }
      base = given;
    } else if (std::filesystem::is_regular_file(status)) {
      SongFile f;
      f.name = input.path.filename().string();
      std::string why;
      if (!readWholeFile(input.path, kMaxInputFileBytes, f.bytes, &why)) {
        error = given + ": " + why;
        return std::nullopt;
      }
      out.files.push_back(std::move(f));
      // With the parent as base, names join back to the path given: "/m/pack.osz" gives base "/m",
      // and the names of its entries begin with "pack.osz/".
      base = input.path.parent_path().string();
    } else {
      error = given + ": " + (ec ? ec.message() : "no such file or folder");
      return std::nullopt;
    }
  } else {
    if (input.files.size() > kMaxInputFiles) {
      error = "more than " + std::to_string(kMaxInputFiles) + " files";
      return std::nullopt;
    }
    // Read where they lie: a long song picked in the browser is not held twice. Only files
    // with archives among them are copied, to be opened in the copy.
    if (std::any_of(input.files.begin(), input.files.end(),
                    [](const SongFile& f) { return isArchive(f.name); }))
      out.files = input.files;
    else
      out.lent = &input.files;
  }
  if (!out.lent && !openArchives(out.files, error)) {
    if (!base.empty()) error = base + "/" + error;
    return std::nullopt;
  }
  std::vector<std::string> folders;
#if KES_SONG_FORMATS
  std::vector<std::string> paths;
  paths.reserve(out.all().size());
  for (const SongFile& f : out.all()) paths.push_back(f.name);
  folders = songFoldersIn(paths);
  for (const std::string& folder : folders)
    out.songs.push_back(folderSong(out.all(), folder, base, options));
#endif
  // Audio files in no song folder are songs of their own.
  for (const SongFile& f : out.all())
    if (isAudioFileName(f.name) &&
        std::find(folders.begin(), folders.end(), folderOf(f.name)) == folders.end()) {
      // An audio file in a song folder does not get here, even when that folder's song was refused
      // or makes no use of it.
      out.songs.push_back(loneAudio(f, base));
      // A single audio file is named as the caller typed it; joined from its parts, "/a.ogg" would
      // read "//a.ogg".
      if (input.path.filename().string() == f.name) out.songs.back().origin = given;
    }
  if (out.songs.empty()) {
    error = (given.empty() ? std::string("the files given") : given) +
            ": no song in it (no audio file or chart of a kind the game reads)";
    return std::nullopt;
  }
  // Moving the vectors out leaves their elements where they are, so the songs' pointers still
  // hold; those of a copy would point into the original's files.
  return out;
}

}  // namespace kes
