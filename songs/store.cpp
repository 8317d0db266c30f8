/*
 * Keeps a song's details in its folder's song.ini and loads files whole. readSongIni and
 * writeSongIni mirror each other: a [song] section with numbered audio and source lists, then one
 * section per difficulty, where "none" on disk stands for an empty source in memory. Reading
 * checks that the file belongs to its folder and drops chart entries whose file name is not the
 * expected one.
 */
#include "songs/store.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/ini.hpp"

namespace kes {
namespace {

const char* kSongSection = "song";

// Names and titles as song.ini keeps them: one line, no control characters.
std::string oneLine(const std::string& s) {
  std::string out;
  // A newline kept in a title could start a key or section of its own. The unsigned cast keeps
  // bytes from 0x80 up, such as UTF-8 letters, which a signed char would make negative.
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  return out;
}

std::string listKey(const char* name, std::size_t i) {
  return std::string(name) + "[" + std::to_string(i + 1) + "]";
}

}  // namespace

bool isSongId(const std::string& id) {
  if (id.size() != 12) return false;
  for (const char c : id)
    if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
  return true;
}

std::string chartFileName(int difficulty) {
  // at() throws std::out_of_range for a difficulty outside the table; a negative one becomes a
  // huge index and throws too.
  return std::string(kSongDifficultyNames.at(static_cast<std::size_t>(difficulty))) + ".txt";
}

std::optional<SongInfo> readSongIni(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(dir / kSongIni, ec)) return std::nullopt;
  IniFile ini(dir / kSongIni);
  if (ini.state() != IniFile::State::Read) return std::nullopt;
  SongInfo s;
  s.id = ini.readString(kSongSection, "id", "");
  s.title = ini.readString(kSongSection, "title", "");
  s.artist = ini.readString(kSongSection, "artist", "");
  s.seconds = ini.readReal(kSongSection, "seconds", 0);
  s.offset = ini.readReal(kSongSection, "offset", 0);
  s.cover = ini.readString(kSongSection, "cover", "");
  // The list ends at the first missing number, so an audio[3] without an audio[2] is not read.
  for (std::size_t i = 0; ini.has(kSongSection, listKey("audio", i)); ++i)
    s.audio.push_back(ini.readString(kSongSection, listKey("audio", i), ""));
  for (std::size_t i = 0; ini.has(kSongSection, listKey("source", i)); ++i)
    s.sources.push_back(ini.readString(kSongSection, listKey("source", i), ""));
  // The id must equal the folder's name, and the first audio entry must be there.
  if (s.id != dir.filename().string() || s.audio.empty() || s.audio.front().empty())
    return std::nullopt;
  for (int d = 0; d < kSongDifficulties; ++d) {
    const char* section = kSongDifficultyNames[static_cast<std::size_t>(d)];
    SongChartInfo& c = s.charts[static_cast<std::size_t>(d)];
    c.source = ini.readString(section, "source", "none");
    if (c.source == "none") {
      c.source.clear();
      continue;
    }
    c.file = ini.readString(section, "file", "");
    c.name = ini.readString(section, "name", "");
    // Negative counts become 0 before the cast, as a negative double has no defined size_t value.
    c.notes = static_cast<std::size_t>(std::max(0.0, ini.readReal(section, "notes", 0)));
    c.lanes = std::clamp(static_cast<int>(ini.readReal(section, "lanes", 5)), 3, 5);
    // Any name but chartFileName's clears the whole entry, so the difficulty reads as having no
    // chart.
    if (c.file != chartFileName(d)) c = SongChartInfo{};
  }
  return s;
}

bool writeSongIni(const std::filesystem::path& dir, const SongInfo& song, std::string* error) {
  std::string text = std::string("[") + kSongSection + "]\n";
  auto put = [&text](const std::string& key, const std::string& value) {
    text += key + " = " + oneLine(value) + "\n";
  };
  put("id", song.id);
  put("title", song.title);
  put("artist", song.artist);
  put("seconds", sixDecimal(song.seconds));
  put("offset", sixDecimal(song.offset));
  for (std::size_t i = 0; i < song.audio.size(); ++i) put(listKey("audio", i), song.audio[i]);
  for (std::size_t i = 0; i < song.sources.size(); ++i) put(listKey("source", i), song.sources[i]);
  put("cover", song.cover);
  for (int d = 0; d < kSongDifficulties; ++d) {
    const SongChartInfo& c = song.charts[static_cast<std::size_t>(d)];
    text += std::string("[") + kSongDifficultyNames[static_cast<std::size_t>(d)] + "]\n";
    put("source", c.source.empty() ? "none" : c.source);
    put("file", c.source.empty() ? "" : c.file);
    put("name", c.name);
    put("notes", sixDecimal(static_cast<double>(c.notes)));
    put("lanes", sixDecimal(c.source.empty() ? 0 : c.lanes));
  }
  return writeFileAtomic(dir / kSongIni, text, error);
}

bool readWholeFile(const std::filesystem::path& path, std::size_t limit, std::string& out,
                   std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot be opened";
    return false;
  }
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::streamoff>(in.tellg());
  // tellg gives -1 on failure, so the sign is tested before the cast to unsigned.
  if (size < 0 || static_cast<std::uintmax_t>(size) > limit) {
    if (error) *error = size < 0 ? "cannot be read" : "too large";
    return false;
  }
  in.seekg(0);
  out.resize(static_cast<std::size_t>(size));
  // Getting fewer bytes than the size also fails; `out` has been resized by then, so its contents
  // count only after true.
  if (!in.read(out.data(), size)) {
    if (error) *error = "cannot be read";
    return false;
  }
  return true;
}

}  // namespace kes
