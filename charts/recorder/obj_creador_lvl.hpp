#pragma once
// The chart recorder: every lane key tapped along with the music becomes a chart entry; Space
// writes them all to the recorder file named after the track.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/entity.hpp"

namespace kes {

class obj_creador_lvl : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_creador_lvl");
  obj_creador_lvl();

  int fpn = 0;                    // entries recorded so far, end markers included
  int count_alarm = 0;            // frames since the scene started or since the last save
  std::vector<double> Nota_{0};   // lane code of entry i, from index 1
  std::vector<double> Alarm_{0};  // time of entry i in frames, from index 1

  void onCreate() override;
  void onKeyPressed(int code) override;
  void onKeyReleased(int code) override;
  void onUpdate() override;
  void onDrawScreen() override;
  std::optional<double> field(std::string_view name) const override;

  // The recorder file of the current track.
  std::string fileName() const;
  bool saveToSong();

 private:
  void save();
  void dropMarker(double x, Color tint);

  int lastEntry_ = 0;  // frame of the last entry since the last save
};

}  // namespace kes
