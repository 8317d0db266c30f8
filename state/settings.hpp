#pragma once
// The settings file data.ini: difficulty, game mode, calibration and the records.
#include <filesystem>

#include "state/globals.hpp"

namespace kes {

class EventLog;

inline constexpr const char* kSettingsFile = "data.ini";
inline constexpr const char* kSettingsSection = "Niveles";

// Start-up: reads the settings and the mode-2 records into g, then writes them straight back
// (a missing file is created with every key at its default).
void loadAndWriteBackSettings(Globals& g, const std::filesystem::path& file, EventLog* log);
void writeDifficulty(const Globals& g, const std::filesystem::path& file, EventLog* log);
void writeGameMode(const Globals& g, const std::filesystem::path& file, EventLog* log);
void writeCalibration(const Globals& g, const std::filesystem::path& file, EventLog* log);
// Writes the records of the active game mode (mode 1: record1-3, mode 2: pianorecord1-3).
void Game_End(const Globals& g, const std::filesystem::path& file, EventLog* log);

}  // namespace kes
