// The song library's own readers of outside bytes: a song's chart file as the library reads it
// back (the folder is the player's to edit), and the finding of songs among files handed in
// (the browser's picker): the first byte picks which. Checks what the library relies on.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "songs/gather.hpp"
#include "songs/song_chart.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void chartFile(std::string_view text) {
  const auto read = kes::readSongChart(text);
  check(read.notes.has_value() != !read.error.empty());
  if (!read.notes) return;
  double last = 0;
  for (const kes::SongNote& n : *read.notes) {
    check(std::isfinite(n.seconds) && n.seconds >= last);
    check(n.lane >= 1 && n.lane <= 5);
    last = n.seconds;
  }
  // What it writes reads back the same.
  const auto again = kes::readSongChart(kes::songChartText(*read.notes, last));
  check(again.notes && again.notes->size() == read.notes->size());
}

void pickedFiles(std::string_view bytes) {
  // The files are the parts between "\xff\xfe" marks, named from a table of what a player
  // picks: archives, simfiles, beatmaps, a five-fret folder, audio.
  static const char* const kNames[] = {"pack.zip", "song.sm",   "song.ssc", "map.osu",
                                       "song.ini", "notes.mid", "song.ogg", "a/b.wav"};
  std::vector<kes::SongFile> files;
  std::size_t start = 0;
  while (start <= bytes.size() && files.size() < 8) {
    std::size_t end = bytes.find("\xff\xfe", start);
    if (end == std::string_view::npos) end = bytes.size();
    files.push_back({kNames[files.size()], std::string(bytes.substr(start, end - start))});
    start = end + 2;
  }
  std::string error;
  const auto found = kes::findSongs(kes::SongInput::fromFiles(files), {}, error);
  check(found.has_value() != !error.empty());
  if (!found) return;
  for (const kes::FoundSong& s : found->songs) {
    if (!s.error.empty()) continue;
    check(!s.audio.empty() && s.audio.size() == s.info.audio.size());
    for (const std::string& name : s.info.audio)
      check(!name.empty() && name.front() != '.' && name.find('/') == std::string::npos);
    for (const auto& chart : s.charts)
      if (chart)
        for (const kes::SongNote& n : *chart) check(n.lane >= 1 && n.lane <= 5);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    chartFile(rest);
  } else {
    pickedFiles(rest);
  }
  return 0;
}
