#pragma once
// The songs among the inputs of an add: paths read into files (folders walked, archives
// opened), the files grouped into songs, each song's audio, cover and charts found.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "songs/library.hpp"

namespace kes {

// Limits on what one input may bring in: files, the bytes of one file, the bytes of all.
inline constexpr std::size_t kMaxInputFiles = 1000;
inline constexpr std::uintmax_t kMaxInputFileBytes = std::uintmax_t{1} << 30;
inline constexpr std::uintmax_t kMaxInputBytes = std::uintmax_t{2} << 30;

struct FoundSong {
  std::string origin;  // the song for messages: the file given, or the song's folder
  std::string folder;  // the folder its files' names are given from, for messages
  std::string error;   // set when the song was refused while it was read
  // Title, artist, the stored names of the audio and cover, the sources, and per difficulty
  // the chart's source and name; the id, length and note counts are the adder's.
  SongInfo info;
  std::vector<const SongFile*> audio;  // the song's audio, then its stems
  const SongFile* cover = nullptr;
  std::array<std::optional<std::vector<SongNote>>, kSongDifficulties> charts;
  std::vector<std::string> warnings;  // what the readers skipped or mended, each naming the song
  // A file's name for messages.
  std::string originOf(const SongFile& file) const;
};

struct FoundSongs {
  // What the songs point into: the files read here, or the input's own files (in memory, no
  // archive among them), which must then outlive the songs.
  std::vector<SongFile> files;
  const std::vector<SongFile>* lent = nullptr;
  std::vector<FoundSong> songs;
  const std::vector<SongFile>& all() const { return lent ? *lent : files; }
};

// Nothing, with one line in `error`, when the input cannot be read or holds no song.
std::optional<FoundSongs> findSongs(const SongInput& input, const AddOptions& options,
                                    std::string& error);

// True for the audio names a song may have (.wav .flac .ogg .oga .opus .mp3), any case.
bool isAudioFileName(const std::string& name);

}  // namespace kes
