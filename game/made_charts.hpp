#pragma once
// The song library's hook for the chart maker: a difficulty that a song's own files do not
// chart is made from its audio. One analysis serves the three difficulties of one song.
#include "songs/library.hpp"

namespace kes {

// Safe to call from the thread that adds songs; a sound with nothing to hit gives no chart.
SongChartMaker makeSongChartMaker();

}  // namespace kes
