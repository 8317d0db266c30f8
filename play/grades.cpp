/*
 * Counts and reads judgements through the scene's first obj_tally; where there is none, counting
 * does nothing and reading gives nullopt.
 */
#include "play/grades.hpp"

#include "platform/scene.hpp"

namespace kes {

std::optional<double> obj_tally::field(std::string_view name) const {
  if (name.size() == 6 && name.substr(0, 5) == "grade") {
    // "grade3" gives 3 and reads counts[3]; "grade7" is out of range and gives nothing.
    int i = name[5] - '0';
    if (i >= 0 && i < kGradeCount) return counts[static_cast<std::size_t>(i)];
  }
  return std::nullopt;
}

void countJudgement(Scene& scene, int frame) {
  if (frame < 0 || frame >= kGradeCount) return;
  if (obj_tally* t = scene.first<obj_tally>()) ++t->counts[static_cast<std::size_t>(frame)];
}

std::optional<GradeCounts> judgementCounts(const Scene& scene) {
  if (const obj_tally* t = scene.first<obj_tally>()) return t->counts;
  return std::nullopt;
}

}  // namespace kes
