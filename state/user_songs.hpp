#pragma once
// The player's own songs as the game sees them: the third album, "MY SONGS". The library that
// stores them lies outside the game; the program hands the game a UserSongs over it, and the
// game keeps a copy of its list in the shared values, where the lookups read it.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/sprite.hpp"
#include "platform/types.hpp"

namespace kes {

struct Globals;

inline constexpr int kMySongsAlbum = 3;
inline constexpr const char* kMySongsTitle = "MY SONGS";
// Chart lane counts a user song's level can lay out; notes keep their chart lane.
inline constexpr int kMinSongLanes = 3, kMaxSongLanes = 5;
// User songs' tracks take the sound indices from here on, one per song seen in a run.
inline constexpr int kUserTrackBase = 200;
inline constexpr int kUserTrackSlots = 1024;
// Chart ticks per second of a user song's notes: the unit the recorder counts in.
inline constexpr double kUserChartTicksPerSecond = 60;

// One song of the player's, as the song screen and the play scene need it.
struct UserSongRow {
  std::string id;
  std::string title;
  double seconds = 0;
  int track = -1;  // the sound index of its audio
  // Lane count of each difficulty's chart ("EASY", "HARD", "INSANE"), 0 for none.
  std::array<int, 3> lanes{};
  std::array<double, 3> records{};
  Color colour = kWhite;
  // Its cover picture as a sprite of the song covers' size, or none: the game draws one.
  const SpriteInfo* cover = nullptr;
};

// A chart entry of a user song: its time in seconds from the first sample and its lane from
// the player's left, 1-5.
struct UserNote {
  double seconds = 0;
  int lane = 1;
};

class UserSongs {
 public:
  virtual ~UserSongs() = default;
  // The songs as they are now.
  virtual std::vector<UserSongRow> rows() = 0;
  // True once after the library changed (a song was added while the game ran).
  virtual bool changed() = 0;
  // The notes of a difficulty 0-2, in time order; empty when it has none.
  virtual std::vector<UserNote> notes(const std::string& id, int difficulty) = 0;
  // Keeps a raised record. False when it could not be written.
  virtual bool saveRecord(const std::string& id, int difficulty, double score) = 0;
  // Makes recorder text the song's chart for a difficulty. False when it was refused.
  virtual bool saveChart(const std::string& id, int difficulty, const std::string& text) = 0;
};

// 0, 1, 2 for "EASY", "HARD", "INSANE"; nothing for other texts.
std::optional<int> difficultyIndex(const std::string& dificultad);
// The lane count a chart's notes ask for: its highest lane, within 3-5 (0 for no notes).
int chartLanes(const std::vector<UserNote>& notes);
// A colour of its own for a song, from its id.
Color songColour(const std::string& id);

// Takes a fresh list into the shared values: the third album shows while it holds a song, and
// the chosen song stays within it.
void takeUserSongs(Globals& g, std::vector<UserSongRow> rows);
// The chosen user song while the third album is current, else none.
const UserSongRow* currentUserSong(const Globals& g);
// Whether the chosen user song has a chart for the difficulty.
bool userSongCharted(const Globals& g);

}  // namespace kes
