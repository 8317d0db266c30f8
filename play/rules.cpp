#include "play/rules.hpp"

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
}  // namespace

const DifficultyRules& rulesFor(const std::string& dificultad) {
  if (dificultad == "EASY") return kEasy;
  if (dificultad == "HARD") return kHard;
  return kInsane;
}

}  // namespace kes
