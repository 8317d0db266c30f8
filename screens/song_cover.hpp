#pragma once
// The covers the game draws for what has no picture of its own: a user song, and the album of
// the player's songs.
#include <string>

#include "platform/draw.hpp"

namespace kes {

// A cover of the song covers' size (240 px square at scale 1) centred on (x, y) in the current
// layer: a panel of `colour` with a frame, and `title` over it.
void drawSongCover(DrawList& dl, double x, double y, double xscale, double yscale, Color colour,
                   const std::string& title);

}  // namespace kes
