#pragma once
// What each difficulty changes in the play scene, as one table: lanes, note sizes, life per hit
// and per miss, the lane dividers, the key-to-shot table and the touch zones.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "charts/lanes.hpp"
#include "platform/types.hpp"
#include "state/globals.hpp"

namespace kes {

// One row of the key-to-shot table: the key and the room x at which its shot starts.
struct KeyShot {
  int key;
  double x;
};

inline constexpr int kDividers = 4;
inline constexpr int kTouchZones = 5;
// A divider slot that the difficulty does not need.
inline constexpr double kNoDivider = -1;

struct DifficultyRules {
  std::string_view name;
  // Room x of the lanes a note may choose at random; empty: the note keeps its chart lane.
  std::span<const double> randomLanes;
  double noteScale;    // horizontal scale of notes and ghosts
  double lifePerHit;   // added after a hit
  double lifePerMiss;  // taken off after a miss
  std::array<double, kDividers> dividerX;
  std::span<const KeyShot> keyShots;  // tested in this order
  std::array<double, kTouchZones> zoneX;
  double zoneScale;
};

// The rules of a difficulty text; any text that names none plays as the default difficulty.
const DifficultyRules& rulesFor(const std::string& dificultad);
// The rules of the level being played: a user song's chart of 3, 4 or 5 lanes keeps its notes
// in their lanes on the playfield of that many lanes, with the difficulty's life changes;
// a built-in level plays by its difficulty alone.
const DifficultyRules& rulesFor(const Globals& g);

// Room x of lane 1-N (from the player's left) of a user song's chart of N lanes (3-5).
double songLaneX(int lanes, int lane);

// The key each touch zone presses, zones 0-4 in the scene's order.
inline constexpr std::array<int, kTouchZones> kZoneKeys{key::J, key::L, key::S, key::A, key::K};

}  // namespace kes
