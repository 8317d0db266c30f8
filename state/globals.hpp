#pragma once
// The shared values of the game: every scene and entity reads and writes them.
#include <array>
#include <string>
#include <vector>

#include "platform/types.hpp"
#include "state/user_songs.hpp"

namespace kes {

inline constexpr int kRecordSlots = 11;  // index 0 belongs to no level
using Records = std::array<double, kRecordSlots>;

struct Globals {
  int nivel = 1;
  int nivel_maximo = 10;
  int Albun = 1;
  int Albun_Maximo = 2;
  std::string Albun_Name = "No Album";
  std::string name_song = "No Song";
  int menu_song = 2;
  Color colorxd = kRed;
  std::string dificultad = "INSANE";
  int gamemodes = 2;
  double calibration = 60;
  Records pianorecord1{}, pianorecord2{}, pianorecord3{};
  // Game mode 1's records: nothing raises them, but the record routine writes them.
  Records record1{}, record2{}, record3{};
  double vida = 100;
  double puntaje = 0;
  double negrito = 0;
  double volumen = 0;
  double delta_factor = 1;
  int creador = 0;
  int hack = 0;
  // The player's own songs (the third album), the one chosen (from 1), and the lane count of
  // the user song's chart being played (0 while a built-in level plays).
  std::vector<UserSongRow> userSongs;
  int cancion = 1;
  int songLanes = 0;

  // The mode-2 record array of a difficulty, or none for an unknown difficulty text.
  Records* recordsFor(const std::string& difficulty);
};

}  // namespace kes
