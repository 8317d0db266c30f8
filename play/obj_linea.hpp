#pragma once
// The hit line of the play scene (xd 2) and, on the menu screens, the text labels (xd 0, 1, 4,
// 5). In every scene it keeps the tick count and wakes what comes near the view.
#include <string>
#include <vector>

#include "platform/draw.hpp"
#include "platform/entity.hpp"
#include "play/line_path.hpp"
#include "play/meeting.hpp"
#include "state/globals.hpp"

namespace kes {

class obj_linea : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_linea");
  static constexpr double kSpeed = 20;  // px per tick along the track
  obj_linea();

  // The roles `xd` takes (the numbers are the game's own, in data and traces).
  enum Xd : int {
    kDifficultyLabel = 0,  // song screen: the difficulty and the records
    kTitleLabel = 1,       // song screen: the song's title
    kHitLine = 2,          // the play scene's hit line and score bar
    kAlbumName = 4,        // album screen: the album's name
    kPrompt = 5,           // album screen: "Select Album to Play"
  };
  int xd = 0;        // role, one of Xd
  int inactive = 0;  // 1 while the pause menu holds the line still

  void onCreate() override;
  void onUpdate() override;
  void onEndUpdate() override;
  void onDrawBegin() override;
  void onDraw() override;
  void onDrawScreen() override;
  std::optional<double> field(std::string_view name) const override;

  // Where the line stood at the fraction `at` (0 to 1) of this frame's motion.
  double yAt(double at) const { return fromY_ + (y - fromY_) * at; }
  // Ticks since the line was made, to the end of this frame's motion; and to its start.
  double ticks() const { return ticks_; }
  double frameStartTicks() const { return startTicks_; }
  // Where the line stood at a moment of the game's clock within the last quarter second or so
  // (a late press); the line's y when `t` ticks had run, this frame or before.
  LinePlace placeAt(std::int64_t micros) const;
  double yAtTicks(double t) const;

 private:
  void scoreBar();
  double fromY_ = 0;  // where this frame's motion took it from
  double ticks_ = 0, startTicks_ = 0;
  LinePath path_;
  std::vector<Crossing> crossed_;
};

// The record line of the song screen: the record of the level at the current difficulty.
void records(DrawList& dl, const Globals& g);

// The score as the score bar shows it: ten digits with leading zeros, more when it needs them.
std::string scoreText(double puntaje);

}  // namespace kes
