#pragma once
// The judgement tally of the level being played: how many signs of each frame (0 best to 4
// passed) the notes have left since the play scene started. It is held by an entity of the
// play scene, so it starts at zero with every start of the scene and goes with it.
#include <array>
#include <optional>

#include "platform/entity.hpp"

namespace kes {

class Scene;

inline constexpr int kGradeCount = 5;
using GradeCounts = std::array<int, kGradeCount>;

class obj_tally : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_tally");
  obj_tally() : Entity(kKind) { visible = false; }
  GradeCounts counts{};
  void onDraw() override {}
  std::optional<double> field(std::string_view name) const override;
};

// Adds one sign of the frame to the scene's tally (frames outside 0-4 are not counted).
void countJudgement(Scene& scene, int frame);
// The scene's tally, or nothing when the scene keeps none (every scene but the play scene).
std::optional<GradeCounts> judgementCounts(const Scene& scene);

}  // namespace kes
