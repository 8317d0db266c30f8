#pragma once
// The song folder on disk: song.ini read and written, file names checked. Shared by the
// library's reading side and its adding side.
#include <filesystem>
#include <optional>
#include <string>

#include "songs/library.hpp"

namespace kes {

inline constexpr const char* kSongIni = "song.ini";
inline constexpr const char* kRecordsIni = "records.ini";

// True for 12 lower-case hex digits: the only names a song folder has, and the only ids the
// library looks up (so an id can never lead out of the library).
bool isSongId(const std::string& id);

// A song's info from its folder's song.ini; nothing when the folder holds no whole song.
std::optional<SongInfo> readSongIni(const std::filesystem::path& dir);
// Writes song.ini into `dir` atomically. False with the reason when it fails.
bool writeSongIni(const std::filesystem::path& dir, const SongInfo& song, std::string* error);

// The chart file's name for a difficulty: "EASY.txt".
std::string chartFileName(int difficulty);

// Reads a whole file, at most `limit` bytes; false with the reason when it cannot.
bool readWholeFile(const std::filesystem::path& path, std::size_t limit, std::string& out,
                   std::string* error);

}  // namespace kes
