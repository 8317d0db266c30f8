#include "play/rules.hpp"

namespace kes {

namespace {
constexpr double kEasyLanes[] = {120, 360, 600};
constexpr double kHardLanes[] = {90, 270, 450, 630};

constexpr KeyShot kEasyKeys[] = {{key::J, 120}, {key::S, 360}, {key::A, 600}};
constexpr KeyShot kHardKeys[] = {{key::K, 90}, {key::J, 270}, {key::S, 450}, {key::A, 630}};
constexpr KeyShot kInsaneKeys[] = {
    {key::L, 74}, {key::K, 218}, {key::J, 360}, {key::S, 504}, {key::A, 648}};

const DifficultyRules kEasy{"EASY",
                            kEasyLanes,
                            1.33,
                            5,
                            1,
                            {240, 480, kNoDivider, kNoDivider},
                            kEasyKeys,
                            {480, 960, 240, 0, 720},
                            2.66};
const DifficultyRules kHard{"HARD",
                            kHardLanes,
                            1,
                            3,
                            3,
                            {180, 360, 540, kNoDivider},
                            kHardKeys,
                            {360, 720, 180, 0, 540},
                            2};
const DifficultyRules kInsane{"INSANE",
                              {},
                              0.8,
                              1,
                              6,
                              {144, 288, 432, 576},
                              kInsaneKeys,
                              {288, 576, 144, 0, 432},
                              1.6};
}  // namespace

const DifficultyRules& rulesFor(const std::string& dificultad) {
  if (dificultad == "EASY") return kEasy;
  if (dificultad == "HARD") return kHard;
  return kInsane;
}

}  // namespace kes
