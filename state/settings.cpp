#include "state/settings.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ini.hpp"
#include "platform/types.hpp"
#include "state/difficulty.hpp"

namespace kes {

namespace {

std::string recordKey(const char* prefix, int i) {
  return std::string(prefix) + std::to_string(i) + "]";
}

const char* const kModeTwoPrefixes[3] = {"global.pianorecord1[", "global.pianorecord2[",
                                         "global.pianorecord3["};
const char* const kModeOnePrefixes[3] = {"global.record1[", "global.record2[", "global.record3["};

// A stored mode is kept as it is, even one the mode toggle does not know (the toggle turns it
// into a known one when pressed); only what is no whole number reads as the default, 2.
int storedGameMode(double mode) {
  if (feq(mode, 1)) return 1;
  if (feq(mode, 2)) return 2;
  const double whole = std::round(mode);
  if (!std::isfinite(mode) || !feq(mode, whole) || std::fabs(whole) > 1e9) return 2;
  return static_cast<int>(whole);
}

void writeRecords(IniFile& ini, const char* const prefixes[3], const Records* arrays[3]) {
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < kRecordSlots; ++i)
      ini.writeReal(kSettingsSection, recordKey(prefixes[a], i),
                    (*arrays[a])[static_cast<std::size_t>(i)]);
}

// Records only ever improve, and another copy of the game may have raised some since this one
// read the file: each is written as the better of the file's value and memory's. A key that is
// missing or damaged in the file keeps memory's value.
void writeBetterRecords(IniFile& ini, const char* const prefixes[3], const Records* arrays[3]) {
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < kRecordSlots; ++i) {
      const std::string key = recordKey(prefixes[a], i);
      const double mine = (*arrays[a])[static_cast<std::size_t>(i)];
      const double stored = ini.readReal(kSettingsSection, key, mine);
      ini.writeReal(kSettingsSection, key, std::max(mine, stored));
    }
}

}  // namespace

bool calibrationInRange(double calibration) {
  return calibration >= kCalibrationMin && calibration <= kCalibrationMax;
}

bool loadAndWriteBackSettings(Globals& g, const std::filesystem::path& file, EventLog* log) {
  // Saves killed half-way (a crash, a power cut) leave their temporary files behind.
  if (!file.parent_path().empty()) removeStaleTemporaries(file.parent_path());
  bool writeBack = true;
  {
    IniFile ini(file, log);
    // Writing the defaults back over a file that could not be read would cost every record
    // in it: it is kept aside first, or, when it is not ours to move, left alone for this run.
    writeBack = keepAsideIfUnreadable(ini, file);
    g.dificultad =
        ini.readString(kSettingsSection, "dificultad", std::string(kDefaultDifficulty.name));
    // Any other text would leave the play scene with no lanes at all.
    if (!findDifficulty(g.dificultad)) g.dificultad = kDefaultDifficulty.name;
    g.gamemodes = storedGameMode(ini.readReal(kSettingsSection, "gamemodes", 2));
    g.calibration = ini.readReal(kSettingsSection, "calibration", 60);
    // Outside the range a calibration can trap the player in a level: a number beyond a bound
    // reads as that bound, zero, a negative or an endless one as the default.
    if (!std::isfinite(g.calibration) || !(g.calibration > 0))
      g.calibration = 60;
    else
      g.calibration = std::clamp(g.calibration, kCalibrationMin, kCalibrationMax);
    Records* arrays[3] = {&g.pianorecord1, &g.pianorecord2, &g.pianorecord3};
    for (int a = 0; a < 3; ++a)
      for (int i = 0; i < kRecordSlots; ++i)
        (*arrays[a])[static_cast<std::size_t>(i)] =
            ini.readReal(kSettingsSection, recordKey(kModeTwoPrefixes[a], i), 0);
  }
  if (!writeBack) return false;
  IniFile ini(file, log);
  ini.writeString(kSettingsSection, "dificultad", g.dificultad);
  ini.writeReal(kSettingsSection, "gamemodes", g.gamemodes);
  ini.writeReal(kSettingsSection, "calibration", g.calibration);
  const Records* arrays[3] = {&g.pianorecord1, &g.pianorecord2, &g.pianorecord3};
  writeRecords(ini, kModeTwoPrefixes, arrays);
  return ini.close();
}

bool writeDifficulty(const Globals& g, const std::filesystem::path& file, EventLog* log) {
  IniFile ini(file, log);
  ini.writeString(kSettingsSection, "dificultad", g.dificultad);
  return ini.close();
}

bool writeGameMode(const Globals& g, const std::filesystem::path& file, EventLog* log) {
  IniFile ini(file, log);
  ini.writeReal(kSettingsSection, "gamemodes", g.gamemodes);
  return ini.close();
}

bool writeCalibration(const Globals& g, const std::filesystem::path& file, EventLog* log) {
  IniFile ini(file, log);
  ini.writeReal(kSettingsSection, "calibration", g.calibration);
  return ini.close();
}

bool Game_End(const Globals& g, const std::filesystem::path& file, EventLog* log) {
  // Read again just before the write: records another copy of the game saved meanwhile stay.
  IniFile ini(file, log);
  if (g.gamemodes == 1) {
    const Records* arrays[3] = {&g.record1, &g.record2, &g.record3};
    writeBetterRecords(ini, kModeOnePrefixes, arrays);
  } else if (g.gamemodes == 2) {
    const Records* arrays[3] = {&g.pianorecord1, &g.pianorecord2, &g.pianorecord3};
    writeBetterRecords(ini, kModeTwoPrefixes, arrays);
  }
  return ini.close();
}

}  // namespace kes
