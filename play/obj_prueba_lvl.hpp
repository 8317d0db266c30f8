#pragma once
// The level controller: the play clock, twelve tick timers, the track start, the chart loader,
// the completion watch and the lane keys.
#include <array>
#include <string>
#include <vector>

#include "platform/entity.hpp"

namespace kes {

class obj_prueba_lvl : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_prueba_lvl");
  static constexpr double kInactive = -100;
  obj_prueba_lvl() : Entity(kKind) {}

  std::array<double, kCountdowns> Alarm{};  // tick timers; kInactive marks a slot off
  int fpn = 0;                              // chart entries read so far
  double jojojo = 20;                       // track pixels per tick of chart time
  std::vector<std::string> Alarm_, Nota_;   // the level's chart, entries from index 1
  bool completed = false;                   // the completion watch has found the track ended

  void onCreate() override;
  void onSceneStart() override;
  void onBeginUpdate() override;
  void onCountdown(int slot) override;
  void onUpdate() override;
  std::optional<double> field(std::string_view name) const override;

 private:
  void trackStart();
  void chartLoader();
  void completionWatch();
  void complete();
};

// Ticks in this frame: its duration in seconds times the calibration.
double tickCount(const Entity& e);

// The scene's level controller when it has found the level track ended.
bool levelCompleted(const Scene& scene);

}  // namespace kes
