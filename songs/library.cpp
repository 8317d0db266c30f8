/*
 * Keeps songs as folders on disk and works out their ids, holding no song in memory between calls:
 * each method reads what it needs afresh. Methods taking an id check it through find() or
 * isSongId() before reading the song's files, and a difficulty must be 0 to 2 before it is used as
 * an index. The two chart savers write the chart file and then song.ini, and notes() follows the
 * file name in song.ini back to the chart. audio() decodes the stored files with the decoder given
 * at construction and mixes them. Scores are kept apart, in the song's records file.
 */
#include "songs/library.hpp"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "charts/chart_text.hpp"
#include "platform/ini.hpp"
#include "songs/song_chart.hpp"
#include "songs/store.hpp"

namespace kes {
namespace {

// Chart files and audio read back from a song's own folder: what add wrote, within its limits.
constexpr std::size_t kMaxStoredAudio = std::size_t{1} << 30;
const char* kRecordSection = "records";

}  // namespace

std::optional<int> songDifficulty(const std::string& name) {
  for (int d = 0; d < kSongDifficulties; ++d)
    if (name == kSongDifficultyNames[static_cast<std::size_t>(d)]) return d;
  return std::nullopt;
}

void SongIdHash::add(std::string_view bytes) {
  std::uint64_t h = h_;
  for (const char c : bytes) {
    // Taken as unsigned char so that bytes from 0x80 up enter as 128 to 255; sign-extended where
    // char is signed, they would give the same file another id there.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  h_ = h;
}

std::string SongIdHash::id() const {
  // The top 48 bits: FNV-1a mixes its last bytes least into the low ones.
  static const char* kHex = "0123456789abcdef";
  std::string id(12, '0');
  // The shift runs from 60 down to 16, so the low 16 bits are left out. With nothing added, the
  // state 0xcbf29ce484222325 gives "cbf29ce48422".
  for (int i = 0; i < 12; ++i) id[static_cast<std::size_t>(i)] = kHex[(h_ >> (60 - 4 * i)) & 0xf];
  return id;
}

std::string songId(std::string_view audioBytes) {
  SongIdHash h;
  h.add(audioBytes);
  return h.id();
}

std::filesystem::path defaultDataDir() {
  const std::filesystem::path app = std::filesystem::path("Morrowgale Games") / "The Kestrune";
#ifdef _WIN32
  // The wide form: a profile folder's name may be in any script.
  if (const wchar_t* appdata = _wgetenv(L"APPDATA"); appdata && *appdata)
    return std::filesystem::path(appdata) / app;
#else
  // A variable set to empty text counts as unset, since it would otherwise give a path relative to
  // the current folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / app;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / app;
#endif
  return {};  // none: the library then keeps nothing (never the current folder)
}

SongLibrary::SongLibrary(const std::filesystem::path& dataDir,
                         std::shared_ptr<const AudioDecoder> decoder)
    // Without a data folder there is no library: never a "songs" folder wherever the game was
    // started.
    : songsDir_(dataDir.empty() ? std::filesystem::path() : dataDir / "songs"),
      decoder_(std::move(decoder)) {}

std::vector<SongInfo> SongLibrary::list() const {
  std::vector<SongInfo> out;
  std::error_code ec;
  // A missing songs folder sets ec at once and gives an empty list.
  for (std::filesystem::directory_iterator it(songsDir_, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!isSongId(name) || !it->is_directory(ec)) continue;
    if (auto s = readSongIni(it->path())) out.push_back(std::move(*s));
  }
  std::sort(out.begin(), out.end(), [](const SongInfo& a, const SongInfo& b) {
    return a.title != b.title ? a.title < b.title : a.id < b.id;
  });
  return out;
}

std::optional<SongInfo> SongLibrary::find(const std::string& id) const {
  if (songsDir_.empty() || !isSongId(id)) return std::nullopt;
  return readSongIni(songsDir_ / id);
}

bool SongLibrary::remove(const std::string& id, std::string* error) const {
  if (!find(id)) {
    if (error) *error = "no song " + id + " in the library";
    return false;
  }
  // Renamed out of the library's names first, so that a removal cut short never leaves half a
  // song that reads as one.
  std::mt19937_64 rng(std::random_device{}());
  // Kept inside the songs folder, so the rename stays on one file system; the random number keeps
  // it apart from what an earlier removal may have left behind.
  const auto gone = songsDir_ / (".removed-" + id + "-" + std::to_string(rng() % 1000000));
  std::error_code ec;
  std::filesystem::rename(songsDir_ / id, gone, ec);
  if (ec) {
    if (error) *error = "song " + id + " could not be removed: " + ec.message();
    return false;
  }
  // The outcome is not looked at: after the rename the song is gone from the library even if some
  // of its files stay.
  std::filesystem::remove_all(gone, ec);
  return true;
}

// An unknown song, a missing chart, an unreadable file and text that does not parse all give an
// empty list, so callers cannot tell them apart.
std::vector<SongNote> SongLibrary::notes(const std::string& id, int difficulty) const {
  const auto song = find(id);
  if (!song || difficulty < 0 || difficulty >= kSongDifficulties) return {};
  const SongChartInfo& c = song->charts[static_cast<std::size_t>(difficulty)];
  if (c.file.empty()) return {};
  std::string text;
  if (!readWholeFile(songsDir_ / id / c.file, kMaxRecorderFileBytes, text, nullptr)) return {};
  auto read = readSongChart(text);
  return read.notes ? std::move(*read.notes) : std::vector<SongNote>{};
}

bool SongLibrary::saveChart(const std::string& id, int difficulty, const std::string& chartText,
                            std::string* error) const {
  auto song = find(id);
  if (!song || difficulty < 0 || difficulty >= kSongDifficulties) {
    if (error) *error = "no song " + id + " in the library";
    return false;
  }
  // Parsed before anything is written, so bad text leaves the folder untouched. What is stored is
  // the text songChartText makes from the notes, not the text given.
  const auto read = readSongChart(chartText);
  if (!read.notes) {
    if (error) *error = "the recording is no chart: " + read.error;
    return false;
  }
  SongChartInfo& c = song->charts[static_cast<std::size_t>(difficulty)];
  c.file = chartFileName(difficulty);
  c.source = "recorder";
  c.name.clear();
  c.notes = read.notes->size();
  c.lanes = songChartLanes(*read.notes);
  const auto dir = songsDir_ / id;
  // song.ini is written only after the chart file has been, so a failed chart write leaves
  // song.ini as it was.
  return writeFileAtomic(dir / c.file, songChartText(*read.notes, song->seconds), error) &&
         writeSongIni(dir, *song, error);
}

bool SongLibrary::saveMadeChart(const std::string& id, int difficulty,
                                const std::vector<SongNote>& notes, std::string* error) const {
  auto song = find(id);
  if (!song || difficulty < 0 || difficulty >= kSongDifficulties) {
    if (error) *error = "no song " + id + " in the library";
    return false;
  }
  // The whole entry is filled anew, since an old name or lane count would describe the chart being
  // replaced.
  SongChartInfo& c = song->charts[static_cast<std::size_t>(difficulty)];
  c.file = chartFileName(difficulty);
  c.source = "made";
  c.name.clear();
  c.notes = notes.size();
  c.lanes = songChartLanes(notes);
  const auto dir = songsDir_ / id;
  return writeFileAtomic(dir / c.file, songChartText(notes, song->seconds), error) &&
         writeSongIni(dir, *song, error);
}

DecodedAudio SongLibrary::audio(const std::string& id) const {
  DecodedAudio out;
  const auto song = find(id);
  if (!song) {
    out.error = "no song " + id + " in the library";
    return out;
  }
  if (!decoder_) {
    out.error = "no audio decoder here";
    return out;
  }
  std::vector<Pcm> parts;
  for (const std::string& file : song->audio) {
    std::string bytes, why;
    if (!readWholeFile(songsDir_ / id / file, kMaxStoredAudio, bytes, &why)) {
      out.error = file;
      out.error += ": " + why;
      return out;
    }
    DecodedAudio d = decoder_->decode(file, bytes);
    if (!d.pcm) {
      out.error = file;
      out.error += ": " + d.error;
      return out;
    }
    // The rate and channel count reported are those of the first file, the song itself; the stems'
    // are not kept.
    if (parts.empty()) {
      out.sourceRate = d.sourceRate;
      out.sourceChannels = d.sourceChannels;
    }
    parts.push_back(std::move(*d.pcm));
  }
  // Taken only after the loop, since parts may move its elements as it grows and would leave
  // earlier pointers dangling.
  std::vector<const Pcm*> ptrs;
  ptrs.reserve(parts.size());
  for (const Pcm& p : parts) ptrs.push_back(&p);
  out.pcm = parts.size() == 1 ? std::move(parts.front()) : mixStems(ptrs.data(), ptrs.size());
  return out;
}

double SongLibrary::record(const std::string& id, int difficulty) const {
  if (!isSongId(id) || difficulty < 0 || difficulty >= kSongDifficulties) return 0;
  const IniFile ini(songsDir_ / id / kRecordsIni);
  return ini.readReal(kRecordSection, kSongDifficultyNames[static_cast<std::size_t>(difficulty)],
                      0);
}

bool SongLibrary::saveRecord(const std::string& id, int difficulty, double score,
                             std::string* error) const {
  if (!find(id) || difficulty < 0 || difficulty >= kSongDifficulties) {
    if (error) *error = "no song " + id + " in the library";
    return false;
  }
  // Through the INI layer: a records file that cannot be read whole is never written over.
  IniFile ini(songsDir_ / id / kRecordsIni);
  // The score is stored as given; comparing it with record() is left to the caller.
  ini.writeReal(kRecordSection, kSongDifficultyNames[static_cast<std::size_t>(difficulty)], score);
  if (ini.close()) return true;
  if (error)
    *error = "the record of song " + id + " could not be saved" +
             (ini.why().empty() ? std::string() : ": " + ini.why());
  return false;
}

}  // namespace kes
