#include "state/catalogue.hpp"

#include <array>

namespace kes {

namespace {
const std::array<LevelRow, 10> kLevels{{
    {"Dummy", 2, {173, 88, 122}, "Dummy_Tab", 382},
    {"Spider Dance", 8, {215, 0, 215}, "Spider_Dance_Tab", 559},
    {"I Got Not Time", 11, {189, 85, 234}, "I_Got_Not_Time_Tab", 605},
    {"New Game", 7, {138, 68, 138}, "New_Game_Tab", 777},
    {"Megalovania", 3, {77, 100, 150}, "Megalovania_Tab", 660},
    {"Idols", 0, {115, 208, 226}, "Idols_Tab", 914},
    {"Annihilate", 1, {255, 10, 10}, "Annihilate_Tab", 1105},
    {"Infernoplex", 12, {223, 209, 207}, "Inferno_plex_Tab", 1304},
    {"Censored", 10, {150, 150, 150}, "Uncensored_Tab", 1623},
    {"Freedom Dive", 9, {43, 233, 131}, "Freedom_Dive_Tab", 2751},
}};
const std::array<const char*, 2> kAlbums{"Gaming Zone", "Download Gritharrow"};
}  // namespace

const LevelRow* levelRow(int nivel) {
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
}

void Canciones(Globals& g) {
  if (const LevelRow* r = levelRow(g.nivel)) {
    g.name_song = r->title;
    g.menu_song = r->track;
  }
}

void Colores(Globals& g) {
  if (const LevelRow* r = levelRow(g.nivel)) g.colorxd = r->colour;
}

}  // namespace kes
