/*
 * Keeps the player's songs in the shared values and answers questions about them. takeUserSongs
 * replaces the list and then corrects the album and song numbers that depend on it;
 * currentUserSong turns those numbers into a row or null, and userSongCharted builds on that.
 */
#include "state/user_songs.hpp"

#include <algorithm>
#include <cstdint>

#include "state/difficulty.hpp"
#include "state/globals.hpp"

namespace kes {

std::optional<int> difficultyIndex(const std::string& dificultad) {
  const Difficulty* d = findDifficulty(dificultad);
  if (!d) return std::nullopt;
  return d->index;
}

int chartLanes(const std::vector<UserNote>& notes) {
  if (notes.empty()) return 0;
  int most = 0;
  for (const UserNote& n : notes) most = std::max(most, n.lane);
  // A chart that uses only lanes 1 and 2 still gets 3.
  return std::clamp(most, kMinSongLanes, kMaxSongLanes);
}

Color songColour(const std::string& id) {
  // FNV-1a of the id picks a hue; full saturation and a bright value keep the notes visible
  // on the dark playfield.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : id) h = (h ^ c) * 16777619u;
  const double hue = static_cast<double>(h % 360) / 60;
  // The hue runs from 0 to just under 6. For h % 360 = 90 it is 1.5: sector 1, f 0.5, and the
  // colour {162, 255, 70}.
  const int sector = static_cast<int>(hue);
  const double f = hue - sector;
  using C = std::uint8_t;
  const C hi = 255, lo = 70;
  const auto up = static_cast<C>(lo + (hi - lo) * f), down = static_cast<C>(hi - (hi - lo) * f);
  switch (sector) {
    case 0:
      return {hi, up, lo};
    case 1:
      return {down, hi, lo};
    case 2:
      return {lo, hi, up};
    case 3:
      return {lo, down, hi};
    case 4:
      return {up, lo, hi};
    default:
      return {hi, lo, down};
  }
}

void takeUserSongs(Globals& g, std::vector<UserSongRow> rows) {
  // Keep the chosen song chosen when others are added before it in the list.
  const UserSongRow* before = currentUserSong(g);
  // Copied because replacing the list below destroys the row that `before` points to.
  const std::string chosen = before ? before->id : std::string();
  g.userSongs = std::move(rows);
  g.Albun_Maximo = g.userSongs.empty() ? 2 : kMySongsAlbum;
  const int count = static_cast<int>(g.userSongs.size());
  for (int i = 0; i < count; ++i)
    if (!chosen.empty() && g.userSongs[static_cast<std::size_t>(i)].id == chosen) g.cancion = i + 1;
  // The song number stays at 1 for an empty list; max also keeps clamp's upper bound from falling
  // below its lower one.
  g.cancion = std::clamp(g.cancion, 1, std::max(1, count));
  // If the last song goes while album 3 is current, the player is put back on album 1.
  if (g.Albun > g.Albun_Maximo) g.Albun = 1;
}

const UserSongRow* currentUserSong(const Globals& g) {
  if (g.Albun != kMySongsAlbum || g.cancion < 1 || g.cancion > static_cast<int>(g.userSongs.size()))
    return nullptr;
  // Points into g.userSongs, so it holds only until the list is next replaced.
  return &g.userSongs[static_cast<std::size_t>(g.cancion - 1)];
}

bool userSongCharted(const Globals& g) {
  const UserSongRow* row = currentUserSong(g);
  const std::optional<int> d = difficultyIndex(g.dificultad);
  return row && d && row->lanes[static_cast<std::size_t>(*d)] > 0;
}

}  // namespace kes
