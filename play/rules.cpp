#include "play/rules.hpp"

#include <algorithm>

namespace kes {

namespace {
constexpr double kEasyLanes[] = {120, 360, 600};
constexpr double kHardLanes[] = {90, 270, 450, 630};

constexpr KeyShot kEasyKeys[] = {{key::J, 120}, {key::S, 360}, {key::A, 600}};
constexpr KeyShot kHardKeys[] = {{key::K, 90}, {key::J, 270}, {key::S, 450}, {key::A, 630}};
constexpr KeyShot kInsaneKeys[] = {
    {key::L, 74}, {key::K, 218}, {key::J, 360}, {key::S, 504}, {key::A, 648}};

const DifficultyRules kEasy{
    .name = "EASY",
    .randomLanes = kEasyLanes,
    .noteScale = 1.33,
    .lifePerHit = 5,
    .lifePerMiss = 1,
    .dividerX = {240, 480, kNoDivider, kNoDivider},
    .keyShots = kEasyKeys,
    .zoneX = {480, 960, 240, 0, 720},
    .zoneScale = 2.66,
};
const DifficultyRules kHard{
    .name = "HARD",
    .randomLanes = kHardLanes,
    .noteScale = 1,
    .lifePerHit = 3,
    .lifePerMiss = 3,
    .dividerX = {180, 360, 540, kNoDivider},
    .keyShots = kHardKeys,
    .zoneX = {360, 720, 180, 0, 540},
    .zoneScale = 2,
};
// INSANE keeps every note in the lane its chart code names.
const DifficultyRules kInsane{
    .name = "INSANE",
    .randomLanes = {},
    .noteScale = 0.8,
    .lifePerHit = 1,
    .lifePerMiss = 6,
    .dividerX = {144, 288, 432, 576},
    .keyShots = kInsaneKeys,
    .zoneX = {288, 576, 144, 0, 432},
    .zoneScale = 1.6,
};
// A user song's playfield: the layout of the difficulty that has its lane count, every note
// in its own lane, and the chosen difficulty's life changes.
constexpr DifficultyRules songRules(const DifficultyRules& layout, const DifficultyRules& life) {
  DifficultyRules r = layout;
  r.name = life.name;
  r.randomLanes = {};
  r.lifePerHit = life.lifePerHit;
  r.lifePerMiss = life.lifePerMiss;
  return r;
}
const std::array<std::array<DifficultyRules, 3>, 3> kSongRules{{
    {songRules(kEasy, kEasy), songRules(kEasy, kHard), songRules(kEasy, kInsane)},
    {songRules(kHard, kEasy), songRules(kHard, kHard), songRules(kHard, kInsane)},
    {songRules(kInsane, kEasy), songRules(kInsane, kHard), songRules(kInsane, kInsane)},
}};
}  // namespace

double songLaneX(int lanes, int lane) {
  // The keys' own table, read from the player's left: the view's half-turn puts the highest x
  // on the left.
  const DifficultyRules& layout = kSongRules[static_cast<std::size_t>(
      std::clamp(lanes, kMinSongLanes, kMaxSongLanes) - kMinSongLanes)][0];
  const std::size_t n = layout.keyShots.size();
  const std::size_t i = static_cast<std::size_t>(std::clamp(lane, 1, static_cast<int>(n)));
  return layout.keyShots[n - i].x;
}

const DifficultyRules& rulesFor(const Globals& g) {
  if (g.songLanes < kMinSongLanes || g.songLanes > kMaxSongLanes) return rulesFor(g.dificultad);
  const int life = difficultyIndex(g.dificultad).value_or(2);
  return kSongRules[static_cast<std::size_t>(g.songLanes - kMinSongLanes)]
                   [static_cast<std::size_t>(life)];
}

const DifficultyRules& rulesFor(const std::string& dificultad) {
  if (dificultad == "EASY") return kEasy;
  if (dificultad == "HARD") return kHard;
  return kInsane;
}

}  // namespace kes
