#pragma once
// A note of the chart: it stands still on the track until a shot, the miss line or (with the
// development switch) the hit line takes it; then it is judged.
#include <optional>

#include "platform/entity.hpp"

namespace kes {

class obj_nota : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_nota");
  static constexpr double kTrackOffset = 3300;  // where chart time 0 lies on the track
  obj_nota();

  void onCreate() override;
  void onDestroy() override;
  void onBeginUpdate() override;

  // The meetings, found along what the movers swept in the frame (play/meeting.hpp). `lineY`
  // is where the hit line stood at the moment of meeting: the note is judged there.
  // A shot meets the note: while the fader is clear, both go and the hit's life is gained.
  void hitBy(Entity& shot, double lineY);
  // The miss line meets the note: it goes, and the miss costs its life.
  void missed();
  // The hit line meets the note while the development switch `hack` is on.
  void takenByLine(double lineY);

 private:
  std::optional<double> judgedAt_;  // the hit line's y at the moment of meeting
};

// Sign frame and points for a note destroyed at `gap` from the hit line, `passed` when the
// line has already gone by it.
struct Judgement {
  int frame;
  double points;
};
Judgement judge(bool passed, double gap);

}  // namespace kes
