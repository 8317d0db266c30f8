#pragma once
// Subcommands of kestrune-chart that live in their own files.
#include <cstdint>
#include <string>
#include <vector>

namespace kes {

// Writes a level's track, with a click on each chart note when asked. Returns the exit code.
int runRender(int level, const std::string& file, bool clicks);
// Writes one of the game's sounds, named as the game names it, as a WAV file.
int runSound(const std::string& name, const std::string& file);
// Prints the figures of the level tracks (all when `levels` is empty), one JSON line each.
int runMusicStats(std::vector<int> levels);
// The sample of every note of a level's built-in chart.
std::vector<std::int64_t> noteSamples(int level);

}  // namespace kes
