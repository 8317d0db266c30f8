/*
 * Holds the built-in levels and albums and copies the current choice into Globals. Albunes,
 * Canciones and Colores are separate steps that read the shared selection and write only their own
 * fields: album name, song title and track, and colour. Where nothing matches, they leave the old
 * value standing.
 */
#include "state/catalogue.hpp"

#include <array>

namespace kes {

namespace {
// Level 1 first. `track` is the sound index of the level's music; `chart` names its chart and
// `entries` counts the chart's entries, the end marker among them.
const std::array<LevelRow, 10> kLevels{{
    {.title = "Dummy", .track = 2, .colour = {173, 88, 122}, .chart = "Dummy_Tab", .entries = 382},
    {.title = "Spider Dance",
     .track = 8,
     .colour = {215, 0, 215},
     .chart = "Spider_Dance_Tab",
     .entries = 559},
    {.title = "I Got Not Time",
     .track = 11,
     .colour = {189, 85, 234},
     .chart = "I_Got_Not_Time_Tab",
     .entries = 605},
    {.title = "New Game",
     .track = 7,
     .colour = {138, 68, 138},
     .chart = "New_Game_Tab",
     .entries = 777},
    {.title = "Megalovania",
     .track = 3,
     .colour = {77, 100, 150},
     .chart = "Megalovania_Tab",
     .entries = 660},
    {.title = "Idols", .track = 0, .colour = {115, 208, 226}, .chart = "Idols_Tab", .entries = 914},
    {.title = "Annihilate",
     .track = 1,
     .colour = {255, 10, 10},
     .chart = "Annihilate_Tab",
     .entries = 1105},
    {.title = "Infernoplex",
     .track = 12,
     .colour = {223, 209, 207},
     .chart = "Inferno_plex_Tab",
     .entries = 1304},
    {.title = "Censored",
     .track = 10,
     .colour = {150, 150, 150},
     .chart = "Uncensored_Tab",
     .entries = 1623},
    {.title = "Freedom Dive",
     .track = 9,
     .colour = {43, 233, 131},
     .chart = "Freedom_Dive_Tab",
     .entries = 2751},
}};
const std::array<const char*, 2> kAlbums{"Gaming Zone", "Download Gritharrow"};
}  // namespace

const LevelRow* levelRow(int nivel) {
  // Numbers count from 1: level 1 is index 0 and level 10 the last, index 9. The test comes before
  // the cast, which would turn 0 - 1 into a huge index.
  if (nivel < 1 || nivel > static_cast<int>(kLevels.size())) return nullptr;
  return &kLevels[static_cast<std::size_t>(nivel - 1)];
}

const char* albumTitle(int albun) {
  if (albun < 1 || albun > static_cast<int>(kAlbums.size())) return nullptr;
  const char* title = kAlbums[static_cast<std::size_t>(albun - 1)];
  return title;
}

void Albunes(Globals& g) {
  if (const char* t = albumTitle(g.Albun)) g.Albun_Name = t;
  // Runs after the table lookup and so wins over it. The user album is named only when
  // Albun_Maximo reaches it; otherwise the name set so far stays.
  if (g.Albun == kMySongsAlbum && g.Albun_Maximo >= kMySongsAlbum) g.Albun_Name = kMySongsTitle;
}

void Canciones(Globals& g) {
  // A user song takes precedence over the level table, whatever nivel holds.
  if (const UserSongRow* u = currentUserSong(g)) {
    g.name_song = u->title;
    g.menu_song = u->track;
  } else if (const LevelRow* r = levelRow(g.nivel)) {
    g.name_song = r->title;
    g.menu_song = r->track;
  }
}

void Colores(Globals& g) {
  // Same order of precedence as in Canciones, so that colour and title describe the same song.
  if (const UserSongRow* u = currentUserSong(g))
    g.colorxd = u->colour;
  else if (const LevelRow* r = levelRow(g.nivel))
    g.colorxd = r->colour;
}

}  // namespace kes
