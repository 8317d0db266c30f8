#pragma once
// The level controller: the play clock, twelve tick timers, the track start, the chart loader,
// the completion watch and the lane keys.
#include <array>
#include <string>
#include <vector>

#include "platform/entity.hpp"

namespace kes {

// A tick timer of the level controller: the ticks it still has to run, and whether it is armed.
// Armed is kept apart from the value: a long frame can take a timer far below 0 (200 ticks in
// one frame, or a stall at a high calibration), and it must still fire, once.
struct TickTimer {
  static constexpr double kInactive = -100;  // the value an off slot shows
  double ticks = kInactive;
  bool armed = false;
  void arm(double n) {
    ticks = n;
    armed = true;
  }
  void disarm() {
    ticks = kInactive;
    armed = false;
  }
};

class obj_prueba_lvl : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_prueba_lvl");
  static constexpr double kInactive = TickTimer::kInactive;
  obj_prueba_lvl() : Entity(kKind) {}

  std::array<TickTimer, kCountdowns> Alarm{};  // the twelve tick timers
  int fpn = 0;                                 // chart entries read so far
  double jojojo = 20;                          // track pixels per tick of chart time
  std::vector<std::string> Alarm_, Nota_;      // the level's chart, entries from index 1
  int shots = 0;                               // shots the lane keys fired, gone ones too
  bool completed = false;                      // the completion watch has found the track ended
  bool userSong = false;                       // the level is a user song's, its chart theirs

  void onCreate() override;
  void onSceneStart() override;
  void onBeginUpdate() override;
  void onCountdown(int slot) override;
  void onUpdate() override;
  std::optional<double> field(std::string_view name) const override;

 private:
  void trackStart();
  void chartLoader();
  bool readEntry();
  bool lineNearNextEntry() const;
  void completionWatch();
  void complete();
  void loadUserChart();
  void raiseUserRecord();
};

// Ticks in this frame: its duration in seconds times the calibration.
double tickCount(const Entity& e);

// The scene's level controller when it has found the level track ended.
bool levelCompleted(const Scene& scene);

}  // namespace kes
