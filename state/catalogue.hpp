#pragma once
// The fixed tables of levels and albums, and the lookups that copy a row into the shared values.
#include <string>

#include "platform/types.hpp"
#include "state/globals.hpp"

namespace kes {

struct LevelRow {
  const char* title;
  int track;
  Color colour;
  const char* chart;
  int entries;
};

// Row of a level 1-10, or nullptr.
const LevelRow* levelRow(int nivel);
// Title of an album 1-2, or nullptr.
const char* albumTitle(int albun);

// With the third album current, the title, track and colour are the chosen user song's.
void Albunes(Globals& g);
void Canciones(Globals& g);
void Colores(Globals& g);

}  // namespace kes
