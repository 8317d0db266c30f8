#include "play/rules.hpp"

#include <algorithm>

#include "state/difficulty.hpp"

namespace kes {

namespace {
constexpr double kEasyLanes[] = {120, 360, 600};
constexpr double kHardLanes[] = {90, 270, 450, 630};

constexpr KeyShot kEasyKeys[] = {{key::J, 120}, {key::S, 360}, {key::A, 600}};
constexpr KeyShot kHardKeys[] = {{key::K, 90}, {key::J, 270}, {key::S, 450}, {key::A, 630}};
constexpr KeyShot kInsaneKeys[] = {
    {key::L, 74}, {key::K, 218}, {key::J, 360}, {key::S, 504}, {key::A, 648}};
// Each difficulty's lanes are as many as its table says.
static_assert(std::size(kEasyKeys) == kDifficulties[0].lanes &&
              std::size(kEasyLanes) == kDifficulties[0].lanes);
static_assert(std::size(kHardKeys) == kDifficulties[1].lanes &&
              std::size(kHardLanes) == kDifficulties[1].lanes);
static_assert(std::size(kInsaneKeys) == kDifficulties[2].lanes);

const DifficultyRules kEasy{
    .name = kDifficulties[0].name,
    .randomLanes = kEasyLanes,
    .noteScale = kDifficulties[0].noteScale,
    .lifePerHit = kDifficulties[0].lifePerHit,
    .lifePerMiss = kDifficulties[0].lifePerMiss,
    .dividerX = {240, 480, kNoDivider, kNoDivider},
    .keyShots = kEasyKeys,
    .zoneX = {480, 960, 240, 0, 720},
    .zoneScale = 2.66,
};
const DifficultyRules kHard{
    .name = kDifficulties[1].name,
    .randomLanes = kHardLanes,
    .noteScale = kDifficulties[1].noteScale,
    .lifePerHit = kDifficulties[1].lifePerHit,
    .lifePerMiss = kDifficulties[1].lifePerMiss,
    .dividerX = {180, 360, 540, kNoDivider},
    .keyShots = kHardKeys,
    .zoneX = {360, 720, 180, 0, 540},
    .zoneScale = 2,
};
// INSANE keeps every note in the lane its chart code names.
const DifficultyRules kInsane{
    .name = kDifficulties[2].name,
    .randomLanes = {},
    .noteScale = kDifficulties[2].noteScale,
    .lifePerHit = kDifficulties[2].lifePerHit,
    .lifePerMiss = kDifficulties[2].lifePerMiss,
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
  const int life = difficultyOrDefault(g.dificultad).index;
  return kSongRules[static_cast<std::size_t>(g.songLanes - kMinSongLanes)]
                   [static_cast<std::size_t>(life)];
}

const DifficultyRules& rulesFor(const std::string& dificultad) {
  static const DifficultyRules* const kByIndex[] = {&kEasy, &kHard, &kInsane};
  return *kByIndex[difficultyOrDefault(dificultad).index];
}

}  // namespace kes
