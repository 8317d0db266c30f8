#pragma once
// The three difficulties, as one table: their texts, their order (the record arrays and a
// song's charts go by it), their lane counts, note sizes and life changes. Every place that
// names a difficulty reads it here; what an unknown text falls back to is said where it is
// read, since each place has its own reason.
#include <array>
#include <optional>
#include <string_view>

namespace kes {

struct Difficulty {
  std::string_view name;  // the text kept in `dificultad` and in the settings file
  int index;              // 0, 1, 2: record array and song chart
  int lanes;              // lanes of its playfield
  double noteScale;       // horizontal scale of notes and ghosts
  double lifePerHit;      // added after a hit
  double lifePerMiss;     // taken off after a miss
};

inline constexpr std::array<Difficulty, 3> kDifficulties{{
    {"EASY", 0, 3, 1.33, 5, 1},
    {"HARD", 1, 4, 1, 3, 3},
    {"INSANE", 2, 5, 0.8, 1, 6},
}};
// The difficulty of a first run, and of a text that names none where one must be played.
inline constexpr const Difficulty& kDefaultDifficulty = kDifficulties[2];

// The row of a difficulty text; null for any other text.
constexpr const Difficulty* findDifficulty(std::string_view name) {
  for (const Difficulty& d : kDifficulties)
    if (d.name == name) return &d;
  return nullptr;
}
// The row of a text, or the default difficulty's for any other text.
constexpr const Difficulty& difficultyOrDefault(std::string_view name) {
  const Difficulty* d = findDifficulty(name);
  return d ? *d : kDefaultDifficulty;
}
// The difficulty the menu's button turns a known one into (INSANE back to EASY).
constexpr const Difficulty& nextOf(const Difficulty& d) {
  return kDifficulties[static_cast<std::size_t>(d.index + 1) % kDifficulties.size()];
}

}  // namespace kes
