#pragma once
// The settings file data.ini: difficulty, game mode, calibration and the records.
#include <filesystem>

#include "state/globals.hpp"

namespace kes {

class EventLog;

inline constexpr const char* kSettingsFile = "data.ini";
inline constexpr const char* kSettingsSection = "Niveles";

// The calibrations a level can be played and left with, in ticks per second. At 10 the level
// track, 150 ticks in, starts after 15 s, and with it the pause menu; slower, a player waits
// ever longer to leave. At 400 and 60 frames per second the hit line covers under 7 ticks of
// chart and 134 px a frame, and the earliest first note comes after the opening fade: a perfect
// player still takes every note of every level at the best grade, one tap per lane and frame.
// Faster, notes come closer than a frame apart or before the fade clears, and the densest
// chart fails whatever the player does.
inline constexpr double kCalibrationMin = 10;
inline constexpr double kCalibrationMax = 400;
bool calibrationInRange(double calibration);

// Each writer returns whether the file was saved; a failure is said on standard error once per
// file and told to the save listener every time (platform/atomic_write.hpp).

// Start-up: reads the settings and the mode-2 records into g, then writes them straight back
// (a missing file is created with every key at its default). A file that could not be read
// and is not a regular file of the game's is left as it was: false, and g holds the defaults.
bool loadAndWriteBackSettings(Globals& g, const std::filesystem::path& file, EventLog* log);
// Each writes its one key into the file as it is on disk now.
bool writeDifficulty(const Globals& g, const std::filesystem::path& file, EventLog* log);
bool writeGameMode(const Globals& g, const std::filesystem::path& file, EventLog* log);
bool writeCalibration(const Globals& g, const std::filesystem::path& file, EventLog* log);
// Writes the records of the active game mode (mode 1: record1-3, mode 2: pianorecord1-3), each
// the better of the file's and memory's, so a second copy of the game never undoes a record.
bool Game_End(const Globals& g, const std::filesystem::path& file, EventLog* log);

}  // namespace kes
